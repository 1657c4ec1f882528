// NetworkManager on the system bus (its documented D-Bus interface): the wireless device of an
// interface and its state, the access points it sees, the saved WiFi connections (the
// profiles) and the activation of one of them. An operation (from startOperation to the next)
// waits at most the client's time-out in all: calls that go to many objects are sent
// together and their answers awaited until that bound. Without a system bus or without
// NetworkManager every call fails at once.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

struct DBusConnection;
struct DBusMessage;

struct NmProfile {
    std::string path;
    std::string id;    // the connection's name
    std::string ssid;  // bytes of the SSID
};

struct NmAccessPoint {
    std::string path;
    std::string bssid;  // as NetworkManager writes it: "00:11:22:33:44:55"
    uint8_t strength = 0;
};

// How a call ended.
enum class NmResult { Ok, NoBus, NotFound, Denied, NoAnswer, Failed };

class NmClient
{
public:
    explicit NmClient(int timeout_ms = 2000);
    ~NmClient();
    NmClient(const NmClient &) = delete;
    NmClient &operator=(const NmClient &) = delete;

    // Starts an operation: the calls until the next start share the client's time-out.
    // Without one, each call has the whole time-out.
    void startOperation();
    int timeoutMs() const { return timeout_ms_; }

    // Connects to the system bus when not connected; Ok when NetworkManager is on it, NoBus
    // when the bus or NetworkManager is not there, NoAnswer when the bus does not answer.
    NmResult available();

    NmResult device(const std::string &iface, std::string &path);
    NmResult deviceState(const std::string &device, uint32_t &state);
    NmResult accessPoints(const std::string &device, std::vector<NmAccessPoint> &out);
    // Saved connections of type 802-11-wireless, in NetworkManager's order. NoAnswer when
    // some did not answer in time; those that did are listed all the same.
    NmResult wifiProfiles(std::vector<NmProfile> &out);
    // Activates the saved connection on the device (on any access point of its SSID).
    NmResult activate(const std::string &connection, const std::string &device);
    // Activates the saved connection held to one access point: NetworkManager keeps to a
    // BSSID only when the connection's settings name it, so a volatile copy of the saved
    // connection (its settings and secrets, the BSSID set, never connected automatically)
    // is added and activated; NetworkManager deletes it when it disconnects. The saved
    // connection itself is left as it is.
    NmResult activateHeld(const NmProfile &saved, const std::string &device, const NmAccessPoint &ap);

    // The text of the last failure (the bus's error name and message).
    const std::string &lastError() const { return last_error_; }

private:
    bool connectBus(NmResult &result);
    int msLeft() const;
    // Sends call (taking it) and waits for the answer; nullptr on failure, with result set.
    DBusMessage *call(DBusMessage *call, NmResult &result);
    // Sends all calls (taking them) together and waits for their answers until the bound;
    // an answer that failed or did not come is nullptr. result: NoAnswer when one did not
    // come, else Ok.
    std::vector<DBusMessage *> callAll(std::vector<DBusMessage *> calls, NmResult &result);
    void noteError(const std::string &name, const std::string &message, NmResult &result);
    NmResult property(const std::string &path, const char *iface, const char *name, DBusMessage *&reply);

    DBusConnection *bus_ = nullptr;
    int timeout_ms_;
    std::chrono::steady_clock::time_point deadline_ = std::chrono::steady_clock::time_point::max();
    std::string last_error_;
};

// NetworkManager's device states (NMDeviceState) that the agent tells apart.
enum : uint32_t {
    NM_DEVICE_UNKNOWN = 0, NM_DEVICE_UNMANAGED = 10, NM_DEVICE_UNAVAILABLE = 20, NM_DEVICE_DISCONNECTED = 30,
    NM_DEVICE_PREPARE = 40, NM_DEVICE_CONFIG = 50, NM_DEVICE_NEED_AUTH = 60, NM_DEVICE_IP_CONFIG = 70,
    NM_DEVICE_IP_CHECK = 80, NM_DEVICE_SECONDARIES = 90, NM_DEVICE_ACTIVATED = 100, NM_DEVICE_DEACTIVATING = 110,
    NM_DEVICE_FAILED = 120,
};
