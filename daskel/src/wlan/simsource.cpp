/*
 * Holds one parsed radio description and plays connects on top of it. Each access through world()
 * re-reads a changed file and then finishes the connects that are due, so state moves on only when
 * somebody asks; no timer or thread runs here. startConnect() queues an entry whose outcome is
 * already decided, and settle() later writes that outcome into the adapter. A reload replaces the
 * adapters and empties the queue, so adapter pointers must not be held across calls.
 */
#include "simsource.h"

#include "../netadapters.h"
#include "../platform.h"

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <memory>
#include <sstream>
#include <sys/stat.h>

bool SimSource::Signature::operator==(const Signature &o) const
{
    return exists == o.exists && inode == o.inode && size == o.size && mtime_ns == o.mtime_ns;
}

SimSource::SimSource(std::string path) : path_(std::move(path)) {}

uint64_t SimSource::nowMs()
{
    timespec ts;
    // The monotonic clock keeps connect delays right when the wall clock is set.
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return uint64_t(ts.tv_sec) * 1000 + uint64_t(ts.tv_nsec) / 1000000;
}

SimWorld &SimSource::world()
{
    reloadIfChanged();
    settle();
    return world_;
}

void SimSource::reloadIfChanged()
{
    if (!enabled())
        return;
    // One look at the file per request or poll is enough: it is one picture of the machine.
    const uint64_t scope = amb_listing_scope();
    // A scope of 0 bypasses this shortcut, so the file is then looked at on every call.
    if (loaded_ && scope != 0 && scope == checked_scope_)
        return;
    checked_scope_ = scope;
    Signature now;
    struct stat st;
    if (stat(path_.c_str(), &st) == 0) {
        now.exists = true;
        now.inode = st.st_ino;
        now.size = st.st_size;
        now.mtime_ns = int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    }
    // A missing file has the default signature, which seen_ also starts with; without loaded_ the
    // first look would return here and never log the absence.
    if (loaded_ && now == seen_)
        return;
    loaded_ = true;
    seen_ = now;
    world_ = SimWorld{};
    pending_.clear();
    if (!now.exists) {
        amb_OS_log_error("%s: no radio description in %s\n", "SimSource::reloadIfChanged", path_.c_str());
        return;
    }
    std::ifstream in(path_, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    if (!in) {
        amb_OS_log_error("%s: cannot read %s\n", "SimSource::reloadIfChanged", path_.c_str());
        return;
    }
    std::vector<std::string> errors;
    sim_parse(text.str(), world_, errors);
    for (const std::string &e : errors)
        amb_OS_log_error("%s: %s: %s\n", "SimSource::reloadIfChanged", path_.c_str(), e.c_str());
    amb_OS_log_error("%s: %s describes %d adapters\n", "SimSource::reloadIfChanged", path_.c_str(),
                     int(world_.adapters.size()));
}

int SimSource::startConnect(const std::string &adapter, const std::string &ssid, const std::vector<Bssid> &bssids)
{
    SimAdapter *a = world().adapter(adapter);
    if (!a || !a->wireless)
        return WLAN_ERR_NOT_FOUND;
    if (!a->connect_accept)
        return WLAN_ERR_ACCESS_DENIED;

    // The strongest BSS of the SSID that the BSSIDs allow.
    const SimBss *target = nullptr;
    for (const SimBss &b : a->bss) {
        if (b.ssid != ssid)
            continue;
        bool allowed = bssids.empty();
        for (const Bssid &want : bssids)
            allowed = allowed || want == b.bssid;
        // The strict comparison keeps the earlier line on a tie: -48 beats -60, but a second -48
        // changes nothing.
        if (allowed && (!target || b.rssi > target->rssi))
            target = &b;
    }
    // Without a matching BSS the request is still taken and fails when due. The target is copied,
    // so the entry does not point into the adapter's list.
    Pending p{adapter, a->connect_success && target != nullptr, target ? *target : SimBss{}, nowMs() + a->connect_delay_ms};
    // A new connect replaces the adapter's unfinished one, leaving at most one entry per adapter.
    for (auto it = pending_.begin(); it != pending_.end(); ++it)
        if (it->adapter == adapter) {
            pending_.erase(it);
            break;
        }
    pending_.push_back(p);
    a->state = SimState::Associating;
    a->ssid.clear();
    a->bssid = Bssid{};
    // With a delay of 0 the entry is already due, so the connect ends before this call returns.
    settle();
    return WLAN_OK;
}

void SimSource::settle()
{
    uint64_t now = nowMs();
    for (auto it = pending_.begin(); it != pending_.end();) {
        SimAdapter *a = world_.adapter(it->adapter);
        if (a && now < it->due_ms) {
            ++it;
            continue;
        }
        if (a && it->success) {
            a->state = SimState::Connected;
            a->ssid = it->target.ssid;
            a->bssid = it->target.bssid;
            a->rssi = it->target.rssi;
            if (!it->target.requiresPrivacy()) {
                a->auth = WlanAuth::Open;
                a->cipher = WlanCipher::None;
            } else if (a->auth == WlanAuth::Open) {
                // An adapter whose auth is already other than open keeps its auth and cipher.
                a->auth = WlanAuth::RsnaPsk;
                a->cipher = WlanCipher::Ccmp;
            }
        } else if (a) {
            a->state = SimState::Disconnected;
        }
        it = pending_.erase(it);
    }
}

namespace {
std::unique_ptr<SimSource> process_sim;
}

SimSource &amb_sim()
{
    // The variable is read at the first call only, and not at all if amb_sim_use() came before.
    if (!process_sim) {
        const char *path = getenv("DASKEL_WLAN_SIM");
        process_sim = std::make_unique<SimSource>(path ? path : "");
    }
    return *process_sim;
}

void amb_sim_use(const std::string &path)
{
    process_sim = std::make_unique<SimSource>(path);
}
