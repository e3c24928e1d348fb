/*
 * Shows a running merge on a FILE* in one of two modes chosen at construction. On a terminal, Show
 * moves back over the bars it drew last time, prints new messages and redraws a bar per source
 * plus one for the merge. Otherwise it prints only lines for what changed. Show is called
 * repeatedly with the current view, and the object keeps per-row and join start and end times
 * between calls. It also keeps the last printed status, step and share, so each plain line appears
 * once. Finish writes the last line and forgets the drawn bars.
 */
#include "tools/JoinProgress.h"

#include <algorithm>

namespace velmora {

namespace {

constexpr int kBarWidth = 24;

// A source's state as the step lines name it ("" for none).
std::string StepText(TSourceState state) {
  switch (state) {
    case TSourceState::Converting: return "converting";
    case TSourceState::Paused: return "paused";
    case TSourceState::Finished: return "done";
    case TSourceState::Stopped: return "stopped";
    case TSourceState::Failed: return "failed";
    default: return "";
  }
}

std::string Clock(std::chrono::seconds time) {
  // Negative times clamp to zero, and minutes do not roll into hours: 3725 s gives "62:05".
  const long long s = std::max<long long>(0, time.count());
  char text[24];
  std::snprintf(text, sizeof text, "%02lld:%02lld", s / 60, s % 60);
  return text;
}

double Seconds(TMergeProgress::TClock::duration d) {
  return std::chrono::duration<double>(d).count();
}

std::string Bar(int percent) {
  percent = std::clamp(percent, 0, 100);
  // Integer division rounds down: 50% fills 12 of the 24 cells, and 99% fills 23.
  const int filled = percent * kBarWidth / 100;
  std::string line = "[" + std::string(filled, '#') + std::string(kBarWidth - filled, '-') + "] ";
  char number[8];
  // Right-aligned in three columns, such as "  7%", so the names after it line up.
  std::snprintf(number, sizeof number, "%3d%%", percent);
  return line + number;
}

// What each kind of step does; the source's name follows where it has one.
struct TStepWords {
  TMergeStepKind Kind;
  const char *Words;
};
constexpr TStepWords kStepWords[] = {
    {TMergeStepKind::ConvertSource, "converting"},
    {TMergeStepKind::Join, "joining the intermediates"},
    {TMergeStepKind::EncodeOutput, "encoding the output"},
    {TMergeStepKind::CopySource, "copying"},
    {TMergeStepKind::EncodeSource, "encoding"},
};

}  // namespace

std::string PrintableText(const std::string &text) {
  std::string printable;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    // Newline and tab get their own escapes; other bytes below 0x20 and 0x7f become \xNN. Bytes
    // from 0x80 up pass through, so UTF-8 names stay readable.
    if (c == '\n') {
      printable += "\\n";
    } else if (c == '\t') {
      printable += "\\t";
    } else if (byte < 0x20 || byte == 0x7f) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
      printable += escaped;
    } else {
      printable += c;
    }
  }
  return printable;
}

std::string StepWhat(const TMergeView &view) {
  const TMergeProgressRecord &p = view.Progress;
  std::string what;
  for (const TStepWords &words : kStepWords)
    if (words.Kind == p.Kind) what = words.Words;
  // A Source outside the rows, such as -1, adds no name.
  if (p.Source >= 0 && p.Source < static_cast<int>(view.Rows.size()))
    what += " " + view.Rows[p.Source].Name;
  return what;
}

void TMergeProgress::Track(TTimes &times, bool running, bool ended, TClock::time_point now) {
  // Start is stamped the first time the row is seen running or ended. A row first seen already
  // ended gets the same Start and End.
  if ((running || ended) && !times.Started) {
    times.Started = true;
    times.Start = now;
  }
  if (ended && !times.Ended) {
    times.Ended = true;
    times.End = now;
  }
}

std::string TMergeProgress::BarLine(const std::string &name, int percent, const TTimes &times,
                                    TClock::time_point now) const {
  std::string line = Bar(percent);
  if (times.Started) {
    // Elapsed time stops at End once ended; before that it grows with now.
    const auto elapsed = (times.Ended ? times.End : now) - times.Start;
    line += "  " + Clock(std::chrono::duration_cast<std::chrono::seconds>(elapsed));
  }
  return line + "  " + name;
}

std::string TMergeProgress::MergeLine(const TMergeView &view) const {
  const TMergeProgressRecord &p = view.Progress;
  // Done is a fraction turned into a percent, which Bar clamps: 0.426 gives 42.
  std::string line = Bar(static_cast<int>(p.Done * 100)) + "  " +
                     Clock(std::chrono::seconds(static_cast<long long>(p.ElapsedSeconds)));
  if (p.Paused)
    line += "  paused";
  else if (p.LeftSeconds >= 0)
    line += "  left " + Clock(std::chrono::seconds(static_cast<long long>(p.LeftSeconds + 0.5)));
  if (p.Steps > 0)
    line += "  step " + std::to_string(p.Step) + "/" + std::to_string(p.Steps) + ": " +
            StepWhat(view);
  return line;
}

TMergeProgress::TClock::time_point TMergeProgress::LastEnd(std::size_t row,
                                                           TClock::time_point now) const {
  TClock::time_point last = mergeStart_;
  for (std::size_t i = 0; i < rows_.size(); ++i)
    if (i != row && rows_[i].Ended) last = std::max(last, std::min(rows_[i].End, now));
  return last;
}

void TMergeProgress::Show(const TMergeView &view, const std::vector<std::string> &messages,
                          TClock::time_point now) {
  // The first Show marks the merge's start, the fallback start for rows when none has ended yet.
  if (!started_) {
    started_ = true;
    mergeStart_ = now;
  }
  // rows_ follows the view's row count, so times persist by position between calls.
  rows_.resize(view.Rows.size());
  for (std::size_t i = 0; i < view.Rows.size(); ++i) {
    const TSourceState state = view.Rows[i].State;
    TTimes &times = rows_[i];
    const bool wasStarted = times.Started;
    // Converting and Paused count as running, Finished and Stopped as ended. A Failed row is
    // neither, so it gets no times of its own.
    Track(times, state == TSourceState::Converting || state == TSourceState::Paused,
          state == TSourceState::Finished || state == TSourceState::Stopped, now);
    // A row reports only after a while: it started when a conversion slot
    // became free, that is when the last source ended so far ended (the one
    // before it, one at a time), or with the merge when none has ended yet.
    if (!wasStarted && times.Started) times.Start = LastEnd(i, now);
  }
  // The join ends only after a view showed it running and a later one does not; a join never seen
  // running never starts.
  const bool joinEnded = joinSeen_ && !view.Joining;
  joinSeen_ = joinSeen_ || view.Joining;
  Track(join_, view.Joining, joinEnded, now);

  if (!terminal_) {
    for (const std::string &message : messages) std::fprintf(out_, "%s\n", message.c_str());
    StepLines(view);
  } else {
    // Messages go above the bars, which are drawn again below them.
    if (drawnLines_ > 0) std::fprintf(out_, "\x1b[%dA\x1b[J", drawnLines_);
    drawnLines_ = 0;
    for (const std::string &message : messages) std::fprintf(out_, "%s\n", message.c_str());
    Redraw(view, now);
  }
  std::fflush(out_);
}

void TMergeProgress::StepLines(const TMergeView &view) {
  const std::size_t count = view.Rows.size();
  for (std::size_t i = 0; i < count; ++i) {
    TTimes &times = rows_[i];
    const std::string status = StepText(view.Rows[i].State);
    // A line is printed only when the state text changes. Waiting maps to an empty text, which
    // prints nothing.
    if (status == times.LastStatus) continue;
    times.LastStatus = status;
    const std::string prefix =
        "[" + std::to_string(i + 1) + "/" + std::to_string(count) + "] " + view.Rows[i].Name + ": ";
    char text[64] = "";
    if (status == "done")
      std::snprintf(text, sizeof text, "done in %.1f s", Seconds(times.End - times.Start));
    else
      std::snprintf(text, sizeof text, "%s", status.c_str());
    if (*text) std::fprintf(out_, "%s%s\n", prefix.c_str(), text);
  }
  const TMergeProgressRecord &p = view.Progress;
  // The whole merge's share done, each twentieth once, with the time so far
  // and the time left.
  const int share = static_cast<int>(p.Done * 20 + 1e-9);
  if (p.Steps > 0 && share > lastShare_ && share < 20) {
    lastShare_ = share;
    std::string line = "[" + std::to_string(share * 5) + "%] " +
                       Clock(std::chrono::seconds(static_cast<long long>(p.ElapsedSeconds))) +
                       " so far";
    if (p.LeftSeconds >= 0)
      line += ", about " +
              Clock(std::chrono::seconds(static_cast<long long>(p.LeftSeconds + 0.5))) + " left";
    std::fprintf(out_, "%s\n", line.c_str());
  }
  // lastStep_ starts at 0, so the first reported step prints its line.
  if (p.Steps > 0 && p.Step != lastStep_) {
    lastStep_ = p.Step;
    std::string line = "[step " + std::to_string(p.Step) + "/" + std::to_string(p.Steps) + "] " +
                       StepWhat(view) + " (" +
                       Clock(std::chrono::seconds(static_cast<long long>(p.ElapsedSeconds)));
    if (p.LeftSeconds >= 0)
      line += ", about " +
              Clock(std::chrono::seconds(static_cast<long long>(p.LeftSeconds + 0.5))) + " left";
    std::fprintf(out_, "%s)\n", line.c_str());
  }
  // Ended takes precedence over running, and each change of join state prints once.
  const std::string joinStatus = join_.Ended ? "ended" : join_.Started ? "running" : "";
  if (joinStatus == join_.LastStatus) return;
  join_.LastStatus = joinStatus;
  if (joinStatus == "running") std::fprintf(out_, "[join] writing the output\n");
  if (joinStatus == "ended")
    std::fprintf(out_, "[join] ended after %.1f s\n", Seconds(join_.End - join_.Start));
}

void TMergeProgress::Redraw(const TMergeView &view, TClock::time_point now) {
  for (std::size_t i = 0; i < view.Rows.size(); ++i) {
    // Each line is cleared before it is written, and counted so the next Show can move back over
    // it.
    std::fprintf(out_, "\x1b[K%s\n",
                 BarLine(view.Rows[i].Name, view.Rows[i].Progress, rows_[i], now).c_str());
    ++drawnLines_;
  }
  std::fprintf(out_, "\x1b[K%s\n", MergeLine(view).c_str());
  ++drawnLines_;
}

void TMergeProgress::Finish(const std::string &line) {
  std::fprintf(out_, "%s\n", line.c_str());
  std::fflush(out_);
  // With the count at zero, a later Show will not erase the final line.
  drawnLines_ = 0;
}

}  // namespace velmora
