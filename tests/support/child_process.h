// Running a program of the build as a child process in tests.
#ifndef TESTS_SUPPORT_CHILD_PROCESS_H
#define TESTS_SUPPORT_CHILD_PROCESS_H

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

namespace testsupport {

// A child with its standard output and error on pipes. Output is collected as it comes
// (readUntil()) and at the end (wait()). The destructor kills a child still running.
class ChildProcess {
  public:
    ChildProcess() = default;
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool start(const std::string& program, const std::vector<std::string>& args);
    // Reads output until `done(stdout, stderr)` holds or `ms` pass; the predicate's answer.
    bool readUntil(const std::function<bool(const std::string&, const std::string&)>& done, int ms);
    void signal(int sig);
    // Waits up to `ms` for the end (then kills it); the exit status, or -1 if it did not
    // exit normally (a signal, a kill).
    int wait(int ms);
    bool running();

    const std::string& out() const { return M_out; }
    const std::string& err() const { return M_err; }
    pid_t pid() const { return M_pid; }

  private:
    void drain(int ms);

    pid_t M_pid = -1;
    int M_out_fd = -1;
    int M_err_fd = -1;
    int M_status = -1;
    bool M_reaped = false;
    std::string M_out;
    std::string M_err;
};

// Starts the practice server of the build with `args` (give it "--port 0") and waits up to
// ten seconds for the port it prints first: the port, or 0 when it did not come.
int startPracticeServer(ChildProcess& server, const std::vector<std::string>& args);

}  // namespace testsupport

#endif
