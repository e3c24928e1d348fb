#pragma once
// velmora-join --batch FILE.json [--parallel N] [--shard K/N]: the merges of
// a manifest, each run as a velmora-join process of its own, one after
// another or N at once. A shard runs only merges K, K+N, K+2N, ... Each
// merge is taken under a lock of its own (FILE.json.lock.d/merge-HASH.lock,
// named by its entry's hash), so two runs of one manifest never merge the
// same entry at once; what each run
// finishes is recorded in its state file (tools/BatchState.h), and a merge
// recorded by any run whose output is still there and unchanged is skipped.
// Exit status: 0 when every merge passed its check (in this run or an
// earlier one), 1 when one failed or another run was merging it, 2 for a
// manifest that cannot be read, 128 + the signal after a Ctrl+C (SIGINT) or
// SIGTERM, which stop every running merge first.
#include "tools/BatchCommand.h"

namespace velmora {

int RunBatch(const TBatchCommand &command);

}  // namespace velmora
