// The agent's status path against a raw UDP round trip, both over loopback in one run: a
// status request (control word 0x80) to an unreserved daskel with four interfaces (the
// machine's own, filled up with simulated ones), and a plain echo of the same datagram sizes
// (60 bytes out, 540 back) by a thread of this program. The two take turns request by request,
// so that both meet the same load; the interface count printed is the one the agent's answers
// carry. Prints both and their ratio; the goal is a status round trip of at most three raw
// ones. Never fails.
//
//   build/bin/bench_status_path [round trips]      (default 5000; daskel is taken from beside it)
#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr int REQUEST_LEN = 60;   // header and trailer of a status request
constexpr int ANSWER_LEN = 540;   // the status answer
constexpr int WARM_UP = 200;
constexpr int WANTED_INTERFACES = 4;
constexpr uint8_t STATUS_ANSWER = 129;  // low byte of the answer's control word

using Clock = std::chrono::steady_clock;

void put32(uint8_t *p, uint32_t v)
{
    p[0] = uint8_t(v >> 24);
    p[1] = uint8_t(v >> 16);
    p[2] = uint8_t(v >> 8);
    p[3] = uint8_t(v);
}

std::vector<uint8_t> status_request(uint32_t tn)
{
    std::vector<uint8_t> m(REQUEST_LEN, 0);
    m[0] = 0xCC;
    m[15] = 0xE2;
    put32(&m[16], 0x1F87C3A5);
    put32(&m[24], tn);
    put32(&m[28], 0x80);
    return m;
}

int udp_socket(uint16_t port)
{
    int s = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a = {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(port);
    if (s < 0 || bind(s, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0)
        return -1;
    return s;
}

uint16_t local_port(int s)
{
    sockaddr_in a = {};
    socklen_t len = sizeof a;
    getsockname(s, reinterpret_cast<sockaddr *>(&a), &len);
    return ntohs(a.sin_port);
}

// One request and its answer (into `answer`); false when none came within a second.
bool round_trip(int s, uint16_t port, const std::vector<uint8_t> &request, std::vector<uint8_t> &answer)
{
    sockaddr_in to = {};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    to.sin_port = htons(port);
    sendto(s, request.data(), request.size(), 0, reinterpret_cast<sockaddr *>(&to), sizeof to);
    pollfd p = {s, POLLIN, 0};
    if (poll(&p, 1, 1000) != 1)
        return false;
    answer.resize(4096);
    const ssize_t n = recv(s, answer.data(), answer.size(), 0);
    answer.resize(n > 0 ? size_t(n) : 0);
    return n > 0;
}

// The time of one round trip in microseconds, or -1 when no answer came.
double timed_round_trip(int s, uint16_t port, const std::vector<uint8_t> &request, std::vector<uint8_t> &answer)
{
    const auto start = Clock::now();
    if (!round_trip(s, port, request, answer))
        return -1;
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

struct Figures {
    double median_us = 0;
    double mean_us = 0;
    int lost = 0;
};

Figures figures_of(const std::vector<double> &times)
{
    Figures f;
    std::vector<double> kept;
    for (double t : times) {
        if (t < 0)
            ++f.lost;
        else
            kept.push_back(t);
    }
    if (kept.empty())
        return f;
    std::sort(kept.begin(), kept.end());
    f.median_us = kept[kept.size() / 2];
    double sum = 0;
    for (double t : kept)
        sum += t;
    f.mean_us = sum / double(kept.size());
    return f;
}

// The interface count of a status answer (a 32-bit word at offset 464), or -1 when the
// datagram is not a status answer.
int interfaces_in(const std::vector<uint8_t> &answer)
{
    if (answer.size() != size_t(ANSWER_LEN) || answer[31] != STATUS_ANSWER)
        return -1;
    const uint8_t *p = &answer[464];
    return int(uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]);
}

// The CPU time the process has used so far in nanoseconds (the scheduler's own count), or
// -1 when the system does not say.
double cpu_ns(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/schedstat");
    double ns = -1;
    in >> ns;
    return in ? ns : -1;
}

int real_interfaces()
{
    int count = 0;
    if (DIR *d = opendir("/sys/class/net")) {
        while (dirent *e = readdir(d))
            if (e->d_name[0] != '.' && std::string(e->d_name) != "lo")
                ++count;
        closedir(d);
    }
    return count;
}

// A simulated radio (associated) and wired adapters, so that the agent has four interfaces.
std::string write_sim_file(const std::string &folder, int adapters)
{
    const std::string path = folder + "/radio.sim";
    std::ofstream out(path);
    for (int i = 0; i < adapters; ++i) {
        out << "[adapter benchsim" << i << "]\n";
        out << "mac = 02:00:00:00:00:0" << i + 1 << "\n";
        out << "ipv4 = 10.77." << i << ".2\n";
        if (i == 0)
            out << "ssid = bench\nbssid = 00:11:22:33:44:55\nrssi = -50\n";
        else
            out << "wireless = no\n";
    }
    return path;
}

std::string program_folder()
{
    char buf[4096];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0)
        return ".";
    std::string path(buf, size_t(n));
    return path.substr(0, path.rfind('/'));
}

} // namespace

int main(int argc, char **argv)
{
    const int count = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5000;
    const std::string daskel = program_folder() + "/daskel";
    if (access(daskel.c_str(), X_OK) != 0) {
        std::printf("bench_status_path: no agent at %s (build it first)\n", daskel.c_str());
        return 0;
    }
    char folder_template[] = "/tmp/bench_status_XXXXXX";
    const std::string folder = mkdtemp(folder_template);
    const int simulated = std::max(0, WANTED_INTERFACES - real_interfaces());
    const std::string sim = write_sim_file(folder, simulated);

    // The agent's control port: one the system had free a moment ago.
    int probe = udp_socket(0);
    const uint16_t agent_port = local_port(probe);
    close(probe);
    const std::string log = folder + "/agent.log";
    pid_t agent = fork();
    if (agent == 0) {
        setenv("DASKEL_WLAN_SIM", sim.c_str(), 1);
        const std::string port = std::to_string(agent_port);
        if (!freopen(log.c_str(), "w", stderr) || !freopen("/dev/null", "w", stdout))
            _exit(1);
        execl(daskel.c_str(), daskel.c_str(), "-a", port.c_str(), static_cast<char *>(nullptr));
        _exit(1);
    }

    // The raw peer: echoes each datagram with an answer of the status answer's size.
    int echo = udp_socket(0);
    const uint16_t echo_port = local_port(echo);
    std::atomic<bool> stop{false};
    std::thread echoer([&] {
        uint8_t buf[4096];
        uint8_t answer[ANSWER_LEN] = {};
        while (!stop) {
            pollfd p = {echo, POLLIN, 0};
            if (poll(&p, 1, 100) != 1)
                continue;
            sockaddr_in from = {};
            socklen_t len = sizeof from;
            if (recvfrom(echo, buf, sizeof buf, 0, reinterpret_cast<sockaddr *>(&from), &len) > 0)
                sendto(echo, answer, sizeof answer, 0, reinterpret_cast<sockaddr *>(&from), len);
        }
    });

    // A socket for each peer, so that a late answer of one is never taken for the other's.
    int to_agent = udp_socket(0);
    int to_echo = udp_socket(0);
    std::vector<uint8_t> answer;
    bool up = false;
    for (int i = 0; i < 50 && !up; ++i)
        up = round_trip(to_agent, agent_port, status_request(1), answer);
    if (!up) {
        std::printf("bench_status_path: the agent did not answer (its log: %s)\n", log.c_str());
    } else {
        // The two take turns request by request, so that both meet the same load.
        const std::vector<uint8_t> plain(REQUEST_LEN, 0);
        std::vector<double> raw_times, agent_times;
        int interfaces = -1;
        double agent_cpu_start = -1;
        for (int i = 0; i < WARM_UP + count; ++i) {
            if (i == WARM_UP)
                agent_cpu_start = cpu_ns(agent);
            const double raw = timed_round_trip(to_echo, echo_port, plain, answer);
            const double status = timed_round_trip(to_agent, agent_port, status_request(uint32_t(i + 2)), answer);
            if (status >= 0)
                interfaces = interfaces_in(answer);
            if (i < WARM_UP)
                continue;
            raw_times.push_back(raw);
            agent_times.push_back(status);
        }
        const double agent_cpu_end = cpu_ns(agent);
        const Figures raw = figures_of(raw_times);
        const Figures agent_figures = figures_of(agent_times);
        std::printf("%u processors; %d round trips each over loopback (60 bytes out, 540 back), taking turns\n",
                    std::thread::hardware_concurrency(), count);
        std::printf("%-44s %10s %10s %6s\n", "", "median µs", "mean µs", "lost");
        std::printf("%-44s %10.1f %10.1f %6d\n", "raw UDP round trip (echo thread)", raw.median_us, raw.mean_us,
                    raw.lost);
        const std::string label = "status request, unreserved, " + std::to_string(interfaces) + " interfaces";
        std::printf("%-44s %10.1f %10.1f %6d\n", label.c_str(), agent_figures.median_us, agent_figures.mean_us,
                    agent_figures.lost);
        std::printf("ratio status / raw (median): %.2f   (goal: at most 3)\n",
                    raw.median_us > 0 ? agent_figures.median_us / raw.median_us : 0.0);
        // What the load of the machine does not change: the agent's own work per request.
        if (agent_cpu_start >= 0 && agent_cpu_end >= 0)
            std::printf("agent CPU time per status request: %.1f µs\n",
                        (agent_cpu_end - agent_cpu_start) / 1000.0 / count);
    }
    stop = true;
    echoer.join();
    kill(agent, SIGTERM);
    waitpid(agent, nullptr, 0);
    unlink(sim.c_str());
    unlink(log.c_str());
    rmdir(folder.c_str());
    return 0;
}
