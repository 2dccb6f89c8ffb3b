/*
 * Turns a run's pointer states and network answers into checksummed text lines, and turns such
 * lines back into the lists that ReplayInput and ReplayHttp play from. On the writing side Start,
 * Tap, Answer and End each build a line body and pass it to Write, so the order Open, Start, End
 * is also the order of the file. On the reading side ParseRecording cuts the text into lines,
 * checks each sum, and hands the fields to a reader for that kind of line. The grammar therefore
 * stands twice, in the Write calls and in the Read functions, and both must change together. The
 * world's frame count ties the sides together: lines are stamped with it, and ReplayInput compares
 * against it.
 */
#include "app/recording.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>

#include "platform/core/world.h"
#include "platform/render/renderer.h"
#include "platform/runtime/engine.h"
#include "platform/storage/preferences.h"

#ifndef SALON_BUILD_COMMIT
// Must not be empty: ParseRecording refuses a header whose build is empty.
#define SALON_BUILD_COMMIT "unknown"
#endif

namespace app {
namespace {

constexpr std::string_view kMagic = "salon-recording";
constexpr std::string_view kSum = " ~";
constexpr size_t kSumDigits = 8;
constexpr int kMostTouches = 20;

// 32-bit FNV-1a; the multiplication is meant to wrap. The loop takes bytes as unsigned char,
// because a negative char would flip the upper bits too and give another sum. An empty text gives
// 811c9dc5.
uint32_t Checksum(std::string_view text) {
  uint32_t h = 2166136261u;
  for (unsigned char c : text) {
    h ^= c;
    h *= 16777619u;
  }
  return h;
}

// Lower case and padded to eight digits. CheckedBody compares this text and not the number, so a
// sum in capitals does not match.
std::string Hex(uint32_t v) {
  char out[kSumDigits + 1];
  std::snprintf(out, sizeof out, "%08x", v);
  return out;
}

// Splits at each single space, so "p  1" gives "p", "" and "1", and an empty body gives one empty
// field. There is thus at least one field, which is why callers may read f[0] unchecked. The views
// point into the caller's text.
std::vector<std::string_view> Fields(std::string_view body) {
  std::vector<std::string_view> out;
  size_t start = 0;
  while (start <= body.size()) {
    const size_t space = body.find(' ', start);
    const size_t end = space == std::string_view::npos ? body.size() : space;
    out.push_back(body.substr(start, end - start));
    if (space == std::string_view::npos) break;
    start = space + 1;
  }
  return out;
}

// Succeeds only when the number uses up the whole text: "12x", "+1", a leading blank and a value
// too large for T all fail. An unsigned T also refuses a minus sign.
template <class T>
bool Whole(std::string_view text, T& out) {
  if (text.empty()) return false;
  const auto r = std::from_chars(text.data(), text.data() + text.size(), out);
  return r.ec == std::errc() && r.ptr == text.data() + text.size();
}

bool Real(std::string_view text, double& out) {
  if (text.empty() || text.size() > 64) return false;
  // strtod needs a terminated string, and a view into the file's text has no terminator.
  const std::string copy(text);
  char* end = nullptr;
  // strtod sets errno on a range error but does not clear it, so an earlier call's error would
  // otherwise refuse a good number.
  errno = 0;
  out = std::strtod(copy.c_str(), &end);
  return errno == 0 && end == copy.c_str() + copy.size() && std::isfinite(out);
}

std::string Real(double v, const char* format) {
  char out[48];
  std::snprintf(out, sizeof out, format, v);
  return out;
}

// The line's body when its checksum holds.
std::optional<std::string_view> CheckedBody(std::string_view line) {
  // The sum is found by its distance from the end, not by searching for " ~": a line of 15
  // characters has a body of 5, such as "start".
  if (line.size() < kSum.size() + kSumDigits) return std::nullopt;
  const std::string_view body = line.substr(0, line.size() - kSum.size() - kSumDigits);
  const std::string_view sum = line.substr(body.size());
  if (sum.substr(0, kSum.size()) != kSum || sum.substr(kSum.size()) != Hex(Checksum(body))) return std::nullopt;
  return body;
}

Refusal Damaged(int line, const std::string& why) {
  return {kExitDamaged, "line " + std::to_string(line) + " is damaged (" + why + ")"};
}

Refusal CutShortHeader(int lines) {
  return {kExitCutShortHeader, "the recording stops after " + std::to_string(lines) +
                                   " whole lines, before its input starts (the recording run was killed?)"};
}

// The header's lines, in their order; each reads its fields into the header or says why
// not.
struct HeaderLine {
  std::string_view word;
  bool (*read)(const std::vector<std::string_view>& f, RecordingHeader& h);
};

bool ReadScreen(const std::vector<std::string_view>& f, eng::Screen& s) {
  return f.size() == 3 && Whole(f[1], s.width) && Whole(f[2], s.height) && s.width > 0 && s.height > 0;
}

// The word alone means an empty text, which is how Start writes a run without a probe address; "%"
// in the second field reads as empty too. Readers that need a text check for empty themselves.
bool ReadText(const std::vector<std::string_view>& f, std::string& out) {
  if (f.size() == 1) {
    out.clear();
    return true;
  }
  return f.size() == 2 && UnescapeField(f[1], out);
}

// ParseRecording walks this table in order and expects one line per entry, so it must match the
// order of the Write calls in Recorder::Start. A change here or there changes the grammar, which
// kRecordingFormat numbers.
constexpr HeaderLine kHeader[] = {
    {"build", [](const auto& f, RecordingHeader& h) { return ReadText(f, h.build) && !h.build.empty(); }},
    {"reference", [](const auto& f, RecordingHeader& h) { return ReadScreen(f, h.reference); }},
    {"drawable", [](const auto& f, RecordingHeader& h) { return ReadScreen(f, h.drawable); }},
    {"video",
     [](const auto& f, RecordingHeader& h) {
       return ReadText(f, h.video) && (h.video == "window" || h.video == "offscreen" || h.video == "none");
     }},
    {"panel",
     [](const auto& f, RecordingHeader& h) {
       int panel = -1;
       if (f.size() != 2 || !Whole(f[1], panel) || (panel != 0 && panel != 1)) return false;
       h.sharePanel = panel == 1;
       return true;
     }},
    {"fps", [](const auto& f,
               RecordingHeader& h) { return f.size() == 2 && Whole(f[1], h.fps) && h.fps > 0 && h.fps <= 1000; }},
    {"seed", [](const auto& f, RecordingHeader& h) { return f.size() == 2 && Whole(f[1], h.seed); }},
    {"scene", [](const auto& f, RecordingHeader& h) { return ReadText(f, h.scene) && !h.scene.empty(); }},
    {"probe", [](const auto& f, RecordingHeader& h) { return ReadText(f, h.probeUrl); }},
    {"command",
     [](const auto& f, RecordingHeader& h) {
       // Each argument is a field of its own, so "command" alone is an empty list, while an empty
       // argument arrives as "%" and keeps its place.
       h.commandLine.clear();
       for (size_t i = 1; i < f.size(); ++i) {
         std::string arg;
         if (!UnescapeField(f[i], arg)) return false;
         h.commandLine.push_back(std::move(arg));
       }
       return true;
     }},
};

// Expects "p", frame, time, x, y, down and touches. The fields are filled before the ranges are
// checked, so p is usable only when this returns true.
bool ReadPointer(const std::vector<std::string_view>& f, RecordedPointer& p) {
  double x = 0, y = 0;
  int down = 0;
  if (f.size() != 7 || !Whole(f[1], p.frame) || !Real(f[2], p.time) || !Real(f[3], x) || !Real(f[4], y) ||
      !Whole(f[5], down) || !Whole(f[6], p.state.touches))
    return false;
  p.state.position = eng::Vec2(static_cast<float>(x), static_cast<float>(y));
  p.state.down = down == 1;
  // A window's pointer stays on the screen, but a scripted one (the autoplay) may not:
  // any finite position is what reached the game.
  return p.frame >= 1 && p.time >= 0 && (down == 0 || down == 1) && p.state.touches >= 0 &&
         p.state.touches <= kMostTouches;
}

// Failures by a word of their own (HttpFailureName's have spaces).
constexpr std::pair<eng::HttpFailure, std::string_view> kFailures[] = {
    {eng::HttpFailure::None, "none"},
    {eng::HttpFailure::Refused, "refused"},
    {eng::HttpFailure::TimedOut, "timed-out"},
    {eng::HttpFailure::ReadFailed, "read-failed"},
    {eng::HttpFailure::Unreachable, "unreachable"},
    {eng::HttpFailure::BadUrl, "bad-url"},
    {eng::HttpFailure::Unavailable, "unavailable"},
    {eng::HttpFailure::Other, "other"},
};

std::string_view FailureWord(eng::HttpFailure f) {
  for (const auto& [failure, word] : kFailures)
    if (failure == f) return word;
  // A failure without an entry in the table is written as "other", so it comes back from a replay
  // as HttpFailure::Other.
  return "other";
}

bool ReadFailure(std::string_view word, eng::HttpFailure& out) {
  for (const auto& [failure, w] : kFailures)
    if (w == word) {
      out = failure;
      return true;
    }
  return false;
}

// Expects "h", frame, address, failure word, status, stopped and body. An empty body is written as
// "%", so there are seven fields even then.
bool ReadAnswer(const std::vector<std::string_view>& f, RecordedAnswer& a) {
  int stopped = 0;
  if (f.size() != 7 || !Whole(f[1], a.frame) || !UnescapeField(f[2], a.url) || !ReadFailure(f[3], a.result.failure) ||
      !Whole(f[4], a.result.status) || !Whole(f[5], stopped) || !UnescapeField(f[6], a.body))
    return false;
  a.result.stopped = stopped == 1;
  return a.frame >= 1 && (stopped == 0 || stopped == 1);
}

// Decides whether Tap writes a line. A field added to PointerState has to be compared here, and
// written and read as well, or its changes are lost from the recording.
bool SameState(const eng::PointerState& a, const eng::PointerState& b) {
  return a.position == b.position && a.down == b.down && a.touches == b.touches;
}

}  // namespace

std::string BuildVersion() { return SALON_BUILD_COMMIT; }

// Start writes a line for each of these the store holds, in this order, and reads them as
// integers. A key of another type does not fit the "setting" line.
const std::vector<std::string>& RecordedSettingKeys() {
  static const std::vector<std::string> keys = {"GameLevel", "IsMusicOn", "LevelNum", "removeAds"};
  return keys;
}

std::string EscapeField(std::string_view text) {
  // An empty field would vanish between two spaces, and UnescapeField refuses one, so it gets a
  // mark of its own. A real percent sign becomes "%25", so a lone "%" cannot mean anything else.
  if (text.empty()) return "%";
  std::string out;
  // "a b" becomes "a%20b". Unsigned bytes keep values from 0x80 up above the 0x7f test and make
  // them print as two digits.
  for (unsigned char c : text) {
    if (c <= 0x20 || c >= 0x7f || c == '%' || c == '~') {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", c);
      out += hex;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

// Clears out first, so text must not be a view into it; after a failure out may hold the part
// decoded so far. Characters that EscapeField would have escaped are refused when they appear raw.
bool UnescapeField(std::string_view text, std::string& out) {
  out.clear();
  if (text == "%") return true;
  if (text.empty()) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '%') {
      unsigned v = 0;
      // Both digits must be there: "%4" has size 2 and fails at i = 0, "%41" has size 3 and
      // passes. The end pointer check below refuses "%4g", where only one digit was read.
      if (i + 2 >= text.size()) return false;
      const auto r = std::from_chars(text.data() + i + 1, text.data() + i + 3, v, 16);
      if (r.ec != std::errc() || r.ptr != text.data() + i + 3) return false;
      out += static_cast<char>(v);
      i += 2;
    } else if (c <= 0x20 || c >= 0x7f || c == '~') {
      return false;
    } else {
      out += static_cast<char>(c);
    }
  }
  return true;
}

std::string RecordingLine(std::string_view body) {
  std::string line(body);
  line += kSum;
  line += Hex(Checksum(body));
  line += '\n';
  return line;
}

// Works in strict order: whole lines, format number, fixed header lines, settings up to "start",
// then input up to "end". Running out of lines before "start" is a cut-short header; running out
// later is still a Recording, with frames left empty.
std::variant<Recording, Refusal> ParseRecording(std::string_view text) {
  Recording rec;
  // Whole lines only: what follows the last line end is a line the kill cut.
  const size_t lastEnd = text.rfind('\n');
  // Keeps the last line end, so the find in the loop below cannot fail. "a\nb" gives the one line
  // "a" and sets cutMidLine.
  const std::string_view whole = lastEnd == std::string_view::npos ? std::string_view() : text.substr(0, lastEnd + 1);
  rec.cutMidLine = whole.size() < text.size();
  std::vector<std::string_view> lines;
  for (size_t start = 0; start < whole.size();) {
    const size_t end = whole.find('\n', start);
    lines.push_back(whole.substr(start, end - start));
    start = end + 1;
  }
  rec.wholeLines = static_cast<int>(lines.size());

  // The first line says the format before anything else is read: another format may
  // have another grammar, checksums and all.
  const std::string_view first = !lines.empty() ? lines[0] : text;
  if (first.substr(0, kMagic.size() + 1) != std::string(kMagic) + " ") {
    // An empty file or "salon-re" is a beginning of the magic word and counts as cut short;
    // "hello" is not a recording at all.
    if (lines.empty() && std::string(kMagic).starts_with(first.substr(0, kMagic.size()))) return CutShortHeader(0);
    return Refusal{kExitRecordingFile,
                   "this is not a salon recording (its first line is not \"" + std::string(kMagic) + " N\")"};
  }
  {
    const std::string_view rest = first.substr(kMagic.size() + 1);
    const std::string_view number = rest.substr(0, rest.find(' '));
    int format = 0;
    if (!Whole(number, format)) {
      if (lines.empty()) return CutShortHeader(0);
      return Damaged(1, "no format number");
    }
    if (format != kRecordingFormat)
      return Refusal{kExitOtherBuild, "the recording's format is " + std::to_string(format) + ", this build reads " +
                                          std::to_string(kRecordingFormat)};
  }
  if (lines.empty()) return CutShortHeader(0);

  size_t at = 0;
  auto body = [&](size_t i) { return CheckedBody(lines[i]); };
  // Compares the whole body, not just the number: "salon-recording 01" gets past the format test
  // above but is refused here.
  if (!body(0) || *body(0) != std::string(kMagic) + " " + std::to_string(kRecordingFormat))
    return Damaged(1, "its checksum does not match");
  ++at;

  for (const HeaderLine& h : kHeader) {
    if (at >= lines.size()) return CutShortHeader(rec.wholeLines);
    const auto b = body(at);
    if (!b) return Damaged(static_cast<int>(at) + 1, "its checksum does not match");
    const auto f = Fields(*b);
    if (f[0] != h.word) return Damaged(static_cast<int>(at) + 1, "\"" + std::string(h.word) + "\" was expected");
    if (!h.read(f, rec.header)) return Damaged(static_cast<int>(at) + 1, "bad " + std::string(h.word));
    ++at;
  }
  // Takes any number of settings, none included. Keys are neither checked against
  // RecordedSettingKeys nor merged when they repeat.
  for (;; ++at) {
    if (at >= lines.size()) return CutShortHeader(rec.wholeLines);
    const auto b = body(at);
    if (!b) return Damaged(static_cast<int>(at) + 1, "its checksum does not match");
    const auto f = Fields(*b);
    if (f[0] == "start" && f.size() == 1) break;
    int value = 0;
    std::string key;
    if (f[0] != "setting" || f.size() != 3 || !UnescapeField(f[1], key) || !Whole(f[2], value))
      return Damaged(static_cast<int>(at) + 1, "a setting or \"start\" was expected");
    rec.header.settings.emplace_back(std::move(key), value);
  }
  ++at;

  for (; at < lines.size(); ++at) {
    const int number = static_cast<int>(at) + 1;
    const auto b = body(at);
    if (!b) return Damaged(number, "its checksum does not match");
    // frames doubles as the sign that "end" was read; it is an optional, so a run of 0 frames
    // counts as well.
    if (rec.frames) return Damaged(number, "a line after \"end\"");
    const auto f = Fields(*b);
    if (f[0] == "p") {
      RecordedPointer p;
      if (!ReadPointer(f, p)) return Damaged(number, "bad pointer");
      // lastFrame is shared by pointer and answer lines. A pointer needs a later frame than the
      // line before it, while an answer may share that line's frame: p 5, h 5, h 5 is accepted, h
      // 5, p 5 is not.
      if (p.frame <= rec.lastFrame) return Damaged(number, "its frame is not after the line before's");
      rec.lastFrame = p.frame;
      rec.pointer.push_back(p);
    } else if (f[0] == "h") {
      RecordedAnswer a;
      if (!ReadAnswer(f, a)) return Damaged(number, "bad answer");
      if (a.frame < rec.lastFrame) return Damaged(number, "its frame is before the line before's");
      rec.lastFrame = a.frame;
      rec.answers.push_back(std::move(a));
    } else if (f[0] == "end") {
      int64_t frames = 0;
      // A run cannot end before a frame it has already named. With no input lines lastFrame is 0,
      // so "end 0" is valid.
      if (f.size() != 2 || !Whole(f[1], frames) || frames < rec.lastFrame) return Damaged(number, "bad end");
      rec.frames = frames;
    } else {
      return Damaged(number, "unknown line \"" + std::string(f[0]) + "\"");
    }
  }
  return rec;
}

std::variant<Recording, Refusal> ReadRecording(const std::filesystem::path& file) {
  // Binary, so that the bytes reach the checksums as they were written. An empty file passes
  // through as empty text, and ParseRecording reports it as cut short.
  std::ifstream in(file, std::ios::binary);
  if (!in) return Refusal{kExitRecordingFile, "cannot read it: " + std::string(std::strerror(errno))};
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) return Refusal{kExitRecordingFile, "cannot read it"};
  return ParseRecording(text.str());
}

// Versions are compared as plain text. anyBuild lifts only this check: ParseRecording has already
// refused another format, with the same exit code.
std::optional<Refusal> CheckBuild(const Recording& recording, std::string_view build, bool anyBuild) {
  if (anyBuild || recording.header.build == build) return std::nullopt;
  return Refusal{kExitOtherBuild, "it was made by build " + recording.header.build + ", this is build " +
                                      std::string(build) + " (--replay-any-build plays it anyway)"};
}

// Only the reference screen counts, since the recorded positions are in its pixels; a different
// drawable is accepted.
std::optional<Refusal> CheckScreen(const Recording& recording, eng::Screen screen) {
  const eng::Screen& ref = recording.header.reference;
  if (ref == screen) return std::nullopt;
  return Refusal{kExitOtherScreen, "it was made on a " + std::to_string(ref.width) + " x " +
                                       std::to_string(ref.height) + " reference screen, this run's is " +
                                       std::to_string(screen.width) + " x " + std::to_string(screen.height) +
                                       " (the same touch would land elsewhere)"};
}

// Closes the file without writing "end", so a recorder destroyed before End leaves a recording
// that reads as cut short.
Recorder::~Recorder() {
  if (file_) std::fclose(file_);
}

bool Recorder::Open(const std::filesystem::path& file, std::string& why) {
  path_ = file;
  file_ = std::fopen(file.c_str(), "wb");
  if (!file_) {
    why = "cannot write '" + file.string() + "': " + std::strerror(errno);
    return false;
  }
  return true;
}

// Does nothing without an open file, which lets the callers go on unchecked after a failure.
// Closing and clearing file_ here is what limits the message to one. lines_ counts only lines that
// were flushed.
void Recorder::Write(std::string_view body) {
  if (!file_) return;
  const std::string line = RecordingLine(body);
  if (std::fwrite(line.data(), 1, line.size(), file_) != line.size() || std::fflush(file_) != 0) {
    std::cerr << "salon: the recording '" << path_.string() << "' stops at line " << lines_ + 1 << ": "
              << std::strerror(errno) << "\n";
    std::fclose(file_);
    file_ = nullptr;
    return;
  }
  ++lines_;
}

// Replaces the screens and settings given in header by the engine's own. The tap set at the end
// holds this recorder, so End must come before the recorder is destroyed if the engine still polls
// input.
void Recorder::Start(eng::Engine& engine, RecordingHeader header) {
  header.reference = engine.screen();
  header.drawable = engine.renderer().drawableSize();
  header.settings.clear();
  for (const std::string& key : RecordedSettingKeys())
    if (engine.preferences().HasKey(key)) header.settings.emplace_back(key, engine.preferences().GetInt(key, 0));

  Write(std::string(kMagic) + " " + std::to_string(kRecordingFormat));
  Write("build " + EscapeField(header.build));
  Write("reference " + std::to_string(header.reference.width) + " " + std::to_string(header.reference.height));
  Write("drawable " + std::to_string(header.drawable.width) + " " + std::to_string(header.drawable.height));
  Write("video " + EscapeField(header.video));
  Write(std::string("panel ") + (header.sharePanel ? "1" : "0"));
  Write("fps " + std::to_string(header.fps));
  Write("seed " + std::to_string(header.seed));
  Write("scene " + EscapeField(header.scene));
  Write(header.probeUrl.empty() ? std::string("probe") : "probe " + EscapeField(header.probeUrl));
  std::string command = "command";
  for (const std::string& arg : header.commandLine) command += " " + EscapeField(arg);
  Write(command);
  for (const auto& [key, value] : header.settings) Write("setting " + EscapeField(key) + " " + std::to_string(value));
  Write("start");

  // Set only after "start" is written: Answer drops whatever comes while engine_ is null, so no
  // answer line can land inside the header.
  engine_ = &engine;
  engine.input().SetTap([this](const eng::PointerState& state) { Tap(*engine_, state); });
}

void Recorder::Tap(eng::Engine& engine, const eng::PointerState& state) {
  // last_ is empty at first, so the first state is written whatever it is. A finger held still for
  // 60 frames gives one line, and ReplayInput holds that state until the next.
  if (last_ && SameState(*last_, state)) return;
  last_ = state;
  const eng::World& world = engine.world();
  // Nine significant digits are enough to bring a float back unchanged. The time is for the record
  // only; ReplayInput goes by the frame.
  Write("p " + std::to_string(world.frameCount()) + " " + Real(world.time(), "%.6f") + " " +
        Real(state.position.x, "%.9g") + " " + Real(state.position.y, "%.9g") + " " + (state.down ? "1" : "0") + " " +
        std::to_string(state.touches));
}

void Recorder::Answer(std::string_view url, const eng::HttpResult& result, std::string_view body) {
  if (!engine_) return;
  Write("h " + std::to_string(engine_->world().frameCount()) + " " + EscapeField(url) + " " +
        std::string(FailureWord(result.failure)) + " " + std::to_string(result.status) + " " +
        (result.stopped ? "1" : "0") + " " + EscapeField(body));
}

// Collects each piece before the game's reader sees it, so the piece at which the reader stops is
// in the recording too. The reader's return value goes back to the client, which keeps its say
// over stopping. The line carries the frame in which the request finished.
eng::HttpResult RecordingHttp::Get(std::string_view url, const eng::HttpBodyReader& body) {
  std::string given;
  const eng::HttpResult result = client_->Get(url, [&](std::string_view piece) {
    given += piece;
    return body(piece);
  });
  recorder_.Answer(url, result, given);
  return result;
}

eng::HttpResult ReplayHttp::Get(std::string_view url, const eng::HttpBodyReader& body) {
  if (next_ >= answers_.size()) {
    if (!warned_) std::cerr << "salon: --replay: the game asked " << url << " after the recording's last answer\n";
    warned_ = true;
    // warned_ is shared with the mismatch message below, so one replay prints at most one of the
    // two.
    return {eng::HttpFailure::Other, 0, false, "not in the recording"};
  }
  // Moves on even when the address differs, so answers are matched by position, not by address.
  const RecordedAnswer& a = answers_[next_++];
  if (a.url != url && !warned_) {
    std::cerr << "salon: --replay: the game asked " << url << " where the recording has " << a.url
              << " (the replay has left its recording)\n";
    warned_ = true;
  }
  // The whole body comes in one call, however many pieces there were. The reader's return value is
  // not used, because whether it stopped is already in the recorded result.
  if (!a.body.empty()) body(a.body);
  return a.result;
}

void Recorder::End(int64_t frames) {
  // The tap goes first and engine_ is cleared before "end" is written, because ParseRecording
  // refuses any line after it. frames must not be below the last frame written, or the recording
  // is refused as well.
  if (engine_) engine_->input().SetTap(nullptr);
  engine_ = nullptr;
  Write("end " + std::to_string(frames));
  // Write closes the file itself when it fails, hence the second look at file_. A repeated End
  // writes nothing.
  if (file_) std::fclose(file_);
  file_ = nullptr;
}

// Takes every line due by now and keeps the last: with lines at frames 1 and 10, a poll in frame 5
// gives the state of frame 1. Before the first line the state is the default one, after the last
// it stays. next_ only moves forward, so the frames must be in rising order, as ParseRecording
// ensures.
eng::PointerState ReplayInput::Poll() {
  const int64_t frame = static_cast<int64_t>(engine_.world().frameCount());
  while (next_ < pointer_.size() && pointer_[next_].frame <= frame) now_ = pointer_[next_++].state;
  return now_;
}

}  // namespace app
