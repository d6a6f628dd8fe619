#include "platform/headless/driver.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <sstream>

namespace plat::headless {
namespace {

bool parseNumber(const std::string& s, double& out) {
  if (s.empty()) return false;
  char* end = nullptr;
  out = std::strtod(s.c_str(), &end);
  return end && *end == '\0' && std::isfinite(out);
}

// Past this the driver would simulate for months before reaching the command; the command line
// takes the same limit for --until.
constexpr double kMaxSeconds = 1e7;

}  // namespace

bool parseInput(std::string_view text, std::vector<Command>& out, std::string& error) {
  std::istringstream in{std::string(text)};
  std::string raw;
  int lineNo = 0;
  double last = 0;
  while (std::getline(in, raw)) {
    ++lineNo;
    if (auto hash = raw.find('#'); hash != std::string::npos) raw.erase(hash);
    std::istringstream words(raw);
    std::vector<std::string> w;
    for (std::string s; words >> s;)
      w.push_back(s);
    if (w.empty()) continue;
    auto bad = [&](const std::string& why) {
      error = "input line " + std::to_string(lineNo) + ": " + why + " (" + quote(raw) + ")";
      return false;
    };
    Command c;
    c.line = lineNo;
    std::size_t i = 0;
    double v = 0;
    if (w[0] == "at") {
      if (w.size() < 2 || !parseNumber(w[1], v) || v < 0)
        return bad("\"at\" needs a time in seconds");
      if (v + 1e-9 < last) return bad("time goes backwards");
      if (v >= kMaxSeconds) return bad("the time is too large");
      c.at = v;
      i = 2;
    } else if (w[0].size() > 1 && w[0][0] == '+') {
      if (!parseNumber(w[0].substr(1), v) || v < 0) return bad("\"+\" needs a delay in seconds");
      c.at = last + v;
      if (!(c.at < kMaxSeconds)) return bad("the time is too large");
      i = 1;
    } else {
      return bad("a command starts with \"at T\" or \"+D\"");
    }
    if (i >= w.size()) return bad("missing command after the time");
    const std::string& cmd = w[i];
    std::size_t rest = w.size() - i - 1;
    if (cmd == "tap") {
      c.kind = Command::Kind::Tap;
      if (rest == 2) {
        double x = 0, y = 0;
        // Coordinates are floats: a number past their range would become an infinity.
        constexpr double kMax = std::numeric_limits<float>::max();
        if (!parseNumber(w[i + 1], x) || !parseNumber(w[i + 2], y) || std::fabs(x) > kMax ||
            std::fabs(y) > kMax)
          return bad("tap coordinates must be numbers");
        c.centre = false;
        c.x = static_cast<float>(x);
        c.y = static_cast<float>(y);
      } else if (rest != 0) {
        return bad("tap takes no arguments or two coordinates");
      }
    } else if (cmd == "press") {
      if (rest != 1) return bad("press takes one object name");
      c.kind = Command::Kind::Press;
      c.name = w[i + 1];
    } else if (cmd == "quit") {
      if (rest != 0) return bad("quit takes no arguments");
      c.kind = Command::Kind::Quit;
    } else {
      return bad("unknown command " + quote(cmd, 40));
    }
    last = c.at;
    out.push_back(std::move(c));
  }
  return true;
}

bool readInputFile(const std::string& path, std::string& text, std::string& error, int waitMs) {
  auto fail = [&](const std::string& why) {
    error = "the input script " + path + " " + why;
    return false;
  };
  // Not blocking: opening a pipe nobody writes to would wait for a writer for ever.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return fail(std::string("cannot be read: ") + std::strerror(errno));
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat st {};
  if (::fstat(fd, &st) != 0) return fail(std::string("cannot be read: ") + std::strerror(errno));
  if (S_ISDIR(st.st_mode)) return fail("is a folder, not a file");
  const auto tooLong = "is longer than " + std::to_string(kLongestInput >> 20) + " MB";
  if (S_ISREG(st.st_mode) && static_cast<std::uintmax_t>(st.st_size) > kLongestInput)
    return fail(tooLong);
  const bool pipe = S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode);
  using Clock = std::chrono::steady_clock;
  auto lastData = Clock::now();
  bool written = false;  // a writer has been seen: an end of file is the end of the script
  text.clear();
  char buf[1 << 16];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n > 0) {
      text.append(buf, static_cast<std::size_t>(n));
      if (text.size() > kLongestInput) return fail(tooLong);
      lastData = Clock::now();
      written = true;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN)
      return fail(std::string("cannot be read: ") + std::strerror(errno));
    if (n == 0 && (!pipe || written)) return true;
    // A pipe with nothing in it yet (n < 0, EAGAIN), or none that has written (n == 0).
    const auto waited =
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - lastData).count();
    if (waited >= waitMs)
      return fail("is a pipe nothing came through for " + formatNumber(waitMs / 1000.0) + " s");
    pollfd p{fd, POLLIN, 0};
    const int r = ::poll(&p, 1, static_cast<int>(std::min<long long>(waitMs - waited, 100)));
    if (r > 0 && (p.revents & POLLHUP) && !(p.revents & POLLIN)) written = true;
  }
}

void Driver::step(const PointerInput& in) {
  time_ += dt_;
  rt_.frame(dt_, in);
  if (after_) after_(rt_);
}

bool Driver::run(const std::vector<Command>& commands, double until, std::string& error) {
  std::size_t next = 0;
  constexpr double eps = 1e-7;
  while (!rt_.quitting()) {
    // The script's times count from launch, also while a panel holds the game's clock still.
    double now = time_ + dt_;
    if (next >= commands.size() && now > until + eps) break;
    PointerInput in;
    // One pointer event a frame; later commands due in the same frame wait for the next.
    if (next < commands.size() && commands[next].at <= now + eps) {
      const Command& c = commands[next++];
      switch (c.kind) {
        case Command::Kind::Quit:
          return true;
        case Command::Kind::Tap:
          in = PointerInput{true, c.x, c.y};
          break;
        case Command::Kind::Press: {
          Object* o = rt_.find(c.name);
          if (!o) o = rt_.findOverlay(c.name);
          if (!o) {
            error = "input line " + std::to_string(c.line) + ": press " + quote(c.name, 80) +
                    " at " + formatNumber(now) + " s: no active object has that name";
            return false;
          }
          in = PointerInput{true, o->rect.x + o->rect.w / 2, o->rect.y + o->rect.h / 2};
          break;
        }
      }
    }
    step(in);
  }
  return true;
}

}  // namespace plat::headless
