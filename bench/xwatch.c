/* What the X server sees of a program: launches it, and writes a line for each thing to OUT,
   with the time on CLOCK_MONOTONIC in microseconds:
     start T              the program was started (just before fork)
     map T WINDOW         it mapped a top-level window (watched from then on)
     damage T X Y W H     something was drawn into a watched window (the DAMAGE extension)
     click T X Y          a click was sent with XTest at window point X, Y
     mem T KB             its resident memory, every 50 ms
     exit T CODE          it ended
   The program asks for clicks by writing "X Y" lines (window points) to the file descriptor
   named by ONEMORE_CLICK_FD, so that it is clicked on its own clock through the X server as a
   player's mouse would; the click goes to the window it mapped last.
   With -t SECONDS the program is told to end (SIGTERM) that long after its first drawing; with
   -p CPUS (a list such as 0,1) it runs on those cores, while xwatch stays where it was started.
   Usage: xwatch [-t SECONDS] [-p CPUS] OUT PROGRAM [ARGS...] */
#define _GNU_SOURCE
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/timerfd.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

static long long now_us(void) {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return (long long)ts.tv_sec * 1000000 + ts.tv_nsec / 1000;
}

static long resident_kb(pid_t pid) {
  char path[64];
  snprintf(path, sizeof path, "/proc/%d/statm", (int)pid);
  FILE* f = fopen(path, "r");
  if (!f) return -1;
  long size = 0, res = 0;
  int n = fscanf(f, "%ld %ld", &size, &res);
  fclose(f);
  return n == 2 ? res * (sysconf(_SC_PAGESIZE) / 1024) : -1;
}

static int ignore_errors(Display* d, XErrorEvent* e) {
  (void)d;
  (void)e;
  return 0;
}

int main(int argc, char** argv) {
  double stop_after = -1;
  cpu_set_t cpus;
  CPU_ZERO(&cpus);
  int pinned = 0;
  while (argc > 2 && argv[1][0] == '-') {
    if (strcmp(argv[1], "-t") == 0) {
      stop_after = atof(argv[2]);
    } else if (strcmp(argv[1], "-p") == 0) {
      for (char* c = strtok(argv[2], ","); c; c = strtok(NULL, ","))
        CPU_SET(atoi(c), &cpus);
      pinned = 1;
    } else {
      break;
    }
    argc -= 2;
    argv += 2;
  }
  if (argc < 3) {
    fprintf(stderr, "usage: xwatch [-t SECONDS] OUT PROGRAM [ARGS...]\n");
    return 2;
  }
  FILE* out = fopen(argv[1], "w");
  if (!out) {
    fprintf(stderr, "xwatch: cannot write %s\n", argv[1]);
    return 2;
  }
  Display* d = XOpenDisplay(NULL);
  if (!d) {
    fprintf(stderr, "xwatch: cannot open the display\n");
    return 2;
  }
  int dmg_event, dmg_error, xt_event, xt_error, xt_major, xt_minor;
  if (!XDamageQueryExtension(d, &dmg_event, &dmg_error)) {
    fprintf(stderr, "xwatch: the X server has no DAMAGE extension\n");
    return 2;
  }
  if (!XTestQueryExtension(d, &xt_event, &xt_error, &xt_major, &xt_minor)) {
    fprintf(stderr, "xwatch: the X server has no XTEST extension\n");
    return 2;
  }
  XSetErrorHandler(ignore_errors);  // a window may go before its damage is watched
  Window root = DefaultRootWindow(d);
  XSelectInput(d, root, SubstructureNotifyMask);
  XSync(d, False);

  int clicks[2];
  if (pipe(clicks) != 0) return 2;
  fcntl(clicks[0], F_SETFD, FD_CLOEXEC);
  char fdname[16];
  snprintf(fdname, sizeof fdname, "%d", clicks[1]);
  setenv("ONEMORE_CLICK_FD", fdname, 1);

  fprintf(out, "start %lld\n", now_us());
  fflush(out);
  pid_t pid = fork();
  if (pid == 0) {
    if (pinned) sched_setaffinity(0, sizeof cpus, &cpus);
    execvp(argv[2], argv + 2);
    fprintf(stderr, "xwatch: cannot run %s\n", argv[2]);
    _exit(127);
  }
  close(clicks[1]);
  if (pid < 0) return 2;

  int tfd = timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC);
  struct itimerspec every = {{0, 50000000}, {0, 1000000}};
  timerfd_settime(tfd, 0, &every, NULL);

  Window target = 0;
  long long first_damage = -1, stop_at = -1;
  char pending[512];
  size_t have = 0;
  int status = 0;
  for (;;) {
    struct pollfd p[3] = {
        {ConnectionNumber(d), POLLIN, 0}, {clicks[0], POLLIN, 0}, {tfd, POLLIN, 0}};
    int n = poll(p, 3, stop_at >= 0 ? 5 : 200);
    if (n < 0 && errno != EINTR) break;
    while (XPending(d)) {
      XEvent e;
      XNextEvent(d, &e);
      long long t = now_us();
      if (e.type == MapNotify && e.xmap.event == root && !e.xmap.override_redirect) {
        target = e.xmap.window;
        XDamageCreate(d, target, XDamageReportRawRectangles);
        fprintf(out, "map %lld %lu\n", t, (unsigned long)target);
      } else if (e.type == dmg_event + XDamageNotify) {
        XDamageNotifyEvent* de = (XDamageNotifyEvent*)&e;
        fprintf(out, "damage %lld %d %d %d %d\n", t, de->area.x, de->area.y, de->area.width,
                de->area.height);
        if (first_damage < 0) {
          first_damage = t;
          if (stop_after >= 0) stop_at = t + (long long)(stop_after * 1e6);
        }
      }
    }
    if (clicks[0] >= 0 && (p[1].revents & (POLLIN | POLLHUP))) {
      ssize_t r = read(clicks[0], pending + have, sizeof pending - 1 - have);
      if (r <= 0) {
        close(clicks[0]);
        clicks[0] = -1;
      } else {
        have += (size_t)r;
        pending[have] = 0;
        char* nl;
        while ((nl = strchr(pending, '\n'))) {
          *nl = 0;
          int x = 0, y = 0;
          if (target && sscanf(pending, "%d %d", &x, &y) == 2) {
            int rx = 0, ry = 0;
            Window child;
            XTranslateCoordinates(d, target, root, x, y, &rx, &ry, &child);
            XTestFakeMotionEvent(d, -1, rx, ry, CurrentTime);
            fprintf(out, "click %lld %d %d\n", now_us(), x, y);
            XTestFakeButtonEvent(d, 1, True, CurrentTime);
            XTestFakeButtonEvent(d, 1, False, CurrentTime);
            XFlush(d);
          }
          have -= (size_t)(nl + 1 - pending);
          memmove(pending, nl + 1, have + 1);
        }
      }
    }
    if (p[2].revents & POLLIN) {
      unsigned long long ticks;
      if (read(tfd, &ticks, sizeof ticks) > 0) {
        long kb = resident_kb(pid);
        if (kb >= 0) fprintf(out, "mem %lld %ld\n", now_us(), kb);
      }
    }
    if (stop_at >= 0 && now_us() >= stop_at) {
      kill(pid, SIGTERM);
      stop_at = -1;
    }
    if (waitpid(pid, &status, WNOHANG) == pid) {
      fprintf(out, "exit %lld %d\n", now_us(),
              WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
      break;
    }
  }
  fclose(out);
  XCloseDisplay(d);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}
