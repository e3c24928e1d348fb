/*
 * Keeps a batch run's state file as JSON: records are written out by RecordJson and StateJson and
 * read back by ReadStateFile and RecordOf, with TextOf and WholeOf checking each member. Put and
 * Forget both go through Rewrite, which takes this run's lock in the manifest's lock folder,
 * rereads this run's file, applies the change and hands the new text to ReplaceFile. ReadAll reads
 * this run's file without the lock, then the manifest's other state files (the whole manifest's
 * and each shard's) beside it. A missing state file reads as no records; an unreadable or damaged
 * one raises TStateError.
 */
#include "tools/BatchState.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "media/JsonText.h"
#include "tools/BatchLock.h"
#include "tools/JsonReader.h"

namespace velmora {

namespace fs = std::filesystem;

namespace {

// The constructor builds this run's file name from these two, and ReadAll picks out the other
// runs' files by them, so the two must agree.
constexpr const char *kStateSuffix = ".state";
constexpr const char *kShardMark = ".shard-";

// Any stage but Done is written as "started"; RecordOf accepts exactly these two words and rejects
// every other.
const char *StageName(TStateRecord::TStage stage) {
  return stage == TStateRecord::TStage::Done ? "done" : "started";
}

// The keys written here must match the ones RecordOf reads: a Done record carries output, size,
// modified, sample and check, and a Started record carries "before" as an array of {path, file}
// objects.
std::string RecordJson(const TStateRecord &record) {
  std::string json = "{\"merge\": " + std::to_string(record.Merge) +
                     ", \"entry\": " + JsonString(record.Identity) + ", \"stage\": \"" +
                     StageName(record.Stage) + "\", \"at\": " + JsonString(record.At);
  if (record.Stage == TStateRecord::TStage::Done) {
    json += ", \"output\": " + JsonString(record.Output) +
            ", \"size\": " + std::to_string(record.Print.Size) +
            ", \"modified\": " + JsonString(record.Print.Modified) +
            ", \"sample\": " + JsonString(record.Print.Sample) +
            ", \"check\": " + JsonString(record.Check);
  } else {
    json += ", \"before\": [";
    for (std::size_t i = 0; i < record.Before.size(); ++i)
      json += (i ? ", " : "") + std::string("{\"path\": ") + JsonString(record.Before[i].Path) +
              ", \"file\": " + JsonString(record.Before[i].Identity) + "}";
    json += "]";
  }
  return json + "}";
}

// One record per line under "merges"; ReadStateFile reads only "merges" and never checks the
// "manifest" member.
std::string StateJson(const std::string &manifest, const std::vector<TStateRecord> &records) {
  std::string json = "{\"manifest\": " + JsonString(manifest) + ", \"merges\": [";
  for (std::size_t i = 0; i < records.size(); ++i)
    json += (i ? ",\n  " : "\n  ") + RecordJson(records[i]);
  return json + "\n]}\n";
}

// The text of a member that must be a string.
std::string TextOf(const TJsonValue &object, const char *key) {
  const TJsonValue *value = object.Find(key);
  if (!value || value->Kind != TJsonValue::TKind::String)
    throw TJsonError(object.Place, std::string("a record without '") + key + "'");
  return value->Text;
}

// A missing member and one that is not a whole number raise the same error.
std::int64_t WholeOf(const TJsonValue &object, const char *key) {
  const TJsonValue *value = object.Find(key);
  const std::optional<std::int64_t> whole = value ? value->Whole() : std::nullopt;
  if (!whole) throw TJsonError(object.Place, std::string("a record without '") + key + "'");
  return *whole;
}

TStateRecord RecordOf(const TJsonValue &object) {
  if (object.Kind != TJsonValue::TKind::Object) throw TJsonError(object.Place, "not a record");
  TStateRecord record;
  record.Merge = static_cast<int>(WholeOf(object, "merge"));
  record.Identity = TextOf(object, "entry");
  record.At = TextOf(object, "at");
  // A stage other than "done" or "started" makes the whole file count as damaged.
  const std::string stage = TextOf(object, "stage");
  if (stage == "done") {
    record.Stage = TStateRecord::TStage::Done;
    record.Output = TextOf(object, "output");
    record.Print.Size = WholeOf(object, "size");
    record.Print.Modified = TextOf(object, "modified");
    record.Print.Sample = TextOf(object, "sample");
    record.Check = TextOf(object, "check");
  } else if (stage == "started") {
    const TJsonValue *before = object.Find("before");
    if (!before || before->Kind != TJsonValue::TKind::Array)
      throw TJsonError(object.Place, "a record without 'before'");
    // Every item of "before" needs both "path" and "file" as strings, or TextOf raises.
    for (const TJsonValue &file : before->Items)
      record.Before.push_back({TextOf(file, "path"), TextOf(file, "file")});
  } else {
    throw TJsonError(object.Place, "unknown stage '" + stage + "'");
  }
  return record;
}

// The records of one state file; none when it does not exist.
std::vector<TStateRecord> ReadStateFile(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    // Only a missing file reads as empty; any other open failure raises with the system's message.
    if (errno == ENOENT) return {};
    throw TStateError("cannot read the state file " + path + ": " + std::strerror(errno));
  }
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  try {
    const TJsonValue document = ReadJson(text);
    const TJsonValue *merges = document.Find("merges");
    if (!merges || merges->Kind != TJsonValue::TKind::Array)
      throw TJsonError(document.Place, "no 'merges'");
    std::vector<TStateRecord> records;
    for (const TJsonValue &record : merges->Items) records.push_back(RecordOf(record));
    return records;
  } catch (const TJsonError &error) {
    throw TStateError("the state file " + path + " is damaged (" +
                      std::to_string(error.Place.Line) + ":" + std::to_string(error.Place.Column) +
                      ": " + error.what() + "); move it away to run every merge again");
  }
}

// 0, or the system's error.
int WriteAll(int fd, const std::string &text) {
  // write may take fewer bytes than asked, so the loop goes on from where it stopped; a write cut
  // short by a signal (EINTR) is tried again.
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t wrote = ::write(fd, text.data() + done, text.size() - done);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote < 0) return errno;
    done += static_cast<std::size_t>(wrote);
  }
  return 0;
}

// `text` as the file `path`: written under a temporary name beside it, made
// durable, then renamed over it.
void ReplaceFile(const std::string &path, const std::string &text) {
  // The process id in the temporary name keeps two processes from writing the same temporary file.
  const std::string temporary = path + ".tmp-" + std::to_string(::getpid());
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0)
    throw TStateError("cannot write the state file " + temporary + ": " + std::strerror(errno));
  int failure = WriteAll(fd, text);
  // fsync comes before rename so the new contents are on disk before they take the name; the
  // descriptor is closed whether or not the writes worked.
  if (failure == 0 && ::fsync(fd) != 0) failure = errno;
  ::close(fd);
  if (failure == 0 && ::rename(temporary.c_str(), path.c_str()) != 0) failure = errno;
  // On any failure the temporary file is removed and the old state file is left as it was.
  if (failure != 0) {
    ::unlink(temporary.c_str());
    throw TStateError("cannot write the state file " + path + ": " + std::strerror(failure));
  }
}

}  // namespace

// "dir/b.json" gives "dir/b.json.lock.d".
std::string BatchLockFolder(const std::string &manifestPath) { return manifestPath + ".lock.d"; }

std::string UtcNow() {
  const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm calendar{};
  gmtime_r(&now, &calendar);
  char text[32];
  // The format gives 20 characters, which fit the 32-byte buffer.
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &calendar);
  return text;
}

// For manifest "b.json", shard 2 of 3: path_ "b.json.shard-2-of-3.state" and lock_
// "b.json.lock.d/b.json.shard-2-of-3.state.lock"; with count 1 path_ is "b.json.state". Each state
// file has its own lock, so runs writing different files never wait on each other.
TBatchState::TBatchState(const std::string &manifestPath, int index, int count)
    : manifest_(manifestPath) {
  path_ = manifestPath;
  if (count > 1) path_ += kShardMark + std::to_string(index) + "-of-" + std::to_string(count);
  path_ += kStateSuffix;
  lock_ =
      (fs::path(BatchLockFolder(manifestPath)) / (fs::path(path_).filename().string() + ".lock"))
          .string();
}

std::vector<TStateRecord> TBatchState::ReadAll() const {
  std::vector<TStateRecord> records = ReadStateFile(path_);
  // The other runs' files: the whole manifest's and each shard's.
  const fs::path manifest(manifest_);
  const std::string prefix = manifest.filename().string();
  std::error_code error;
  // With the error_code form a folder that cannot be listed ends the loop at once, and no other
  // run's file is read.
  for (const auto &entry : fs::directory_iterator(manifest.parent_path(), error)) {
    const std::string name = entry.path().filename().string();
    // This run's file was read above; a name must start with the manifest's file name to belong to
    // it.
    if (entry.path().string() == path_ || name.rfind(prefix, 0) != 0) continue;
    const std::string rest = name.substr(prefix.size());
    // "b.json.shard-1-of-2.state" leaves ".shard-1-of-2.state", a shard; "b.json.state.tmp-123"
    // does not end in ".state" and is skipped, so a half-written temporary file is never read; the
    // size test keeps compare from running before the start of rest.
    const bool whole = rest == kStateSuffix;
    const bool shard =
        rest.rfind(kShardMark, 0) == 0 && rest.size() > std::strlen(kStateSuffix) &&
        rest.compare(rest.size() - std::strlen(kStateSuffix), std::string::npos, kStateSuffix) == 0;
    if (!whole && !shard) continue;
    std::vector<TStateRecord> theirs = ReadStateFile(entry.path().string());
    records.insert(records.end(), theirs.begin(), theirs.end());
  }
  return records;
}

template <typename Change>
void TBatchState::Rewrite(Change change) {
  // Waits until the lock is held, then rereads the file under it, so a change made by another
  // holder of the same lock since the last read is not lost.
  const TFileLock lock(lock_, TFileLock::TWait::Yes);
  if (!lock.Held()) throw TStateError("cannot lock the state file: " + lock.Error());
  std::vector<TStateRecord> records = ReadStateFile(path_);
  change(records);
  ReplaceFile(path_, StateJson(manifest_, records));
}

// Replaces the first record with the same identity, so a Done record takes the place of its
// merge's Started one; otherwise appends.
void TBatchState::Put(const TStateRecord &record) {
  Rewrite([&](std::vector<TStateRecord> &records) {
    for (TStateRecord &old : records)
      if (old.Identity == record.Identity) {
        old = record;
        return;
      }
    records.push_back(record);
  });
}

// Removes every record with this identity; when there is none, the file is still rewritten
// unchanged.
void TBatchState::Forget(const std::string &identity) {
  Rewrite([&](std::vector<TStateRecord> &records) {
    std::erase_if(records, [&](const TStateRecord &r) { return r.Identity == identity; });
  });
}

}  // namespace velmora
