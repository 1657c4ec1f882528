#include "nm_client.h"

#include <dbus/dbus.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>

namespace {

const char *const NM_SERVICE = "org.freedesktop.NetworkManager";
const char *const NM_PATH = "/org/freedesktop/NetworkManager";
const char *const NM_SETTINGS_PATH = "/org/freedesktop/NetworkManager/Settings";
const char *const NM_IFACE = "org.freedesktop.NetworkManager";
const char *const NM_DEVICE_IFACE = "org.freedesktop.NetworkManager.Device";
const char *const NM_WIRELESS_IFACE = "org.freedesktop.NetworkManager.Device.Wireless";
const char *const NM_AP_IFACE = "org.freedesktop.NetworkManager.AccessPoint";
const char *const NM_SETTINGS_IFACE = "org.freedesktop.NetworkManager.Settings";
const char *const NM_CONNECTION_IFACE = "org.freedesktop.NetworkManager.Settings.Connection";
const char *const PROPERTIES_IFACE = "org.freedesktop.DBus.Properties";

bool is_type(DBusMessageIter *it, int type)
{
    return dbus_message_iter_get_arg_type(it) == type;
}

// The value inside a variant (or the value itself when it is none).
DBusMessageIter unwrap(DBusMessageIter *it)
{
    DBusMessageIter inner = *it;
    if (is_type(it, DBUS_TYPE_VARIANT))
        dbus_message_iter_recurse(it, &inner);
    return inner;
}

bool read_string(DBusMessageIter *it, std::string &out)
{
    DBusMessageIter v = unwrap(it);
    if (!is_type(&v, DBUS_TYPE_STRING) && !is_type(&v, DBUS_TYPE_OBJECT_PATH))
        return false;
    const char *s = nullptr;
    dbus_message_iter_get_basic(&v, &s);
    out = s ? s : "";
    return true;
}

bool read_u32(DBusMessageIter *it, uint32_t &out)
{
    DBusMessageIter v = unwrap(it);
    if (is_type(&v, DBUS_TYPE_UINT32)) {
        dbus_uint32_t x = 0;
        dbus_message_iter_get_basic(&v, &x);
        out = x;
        return true;
    }
    if (is_type(&v, DBUS_TYPE_BYTE)) {
        unsigned char x = 0;
        dbus_message_iter_get_basic(&v, &x);
        out = x;
        return true;
    }
    return false;
}

bool read_bytes(DBusMessageIter *it, std::string &out)
{
    DBusMessageIter v = unwrap(it);
    if (!is_type(&v, DBUS_TYPE_ARRAY) || dbus_message_iter_get_element_type(&v) != DBUS_TYPE_BYTE)
        return false;
    DBusMessageIter a;
    dbus_message_iter_recurse(&v, &a);
    const unsigned char *data = nullptr;
    int n = 0;
    dbus_message_iter_get_fixed_array(&a, &data, &n);
    out.assign(reinterpret_cast<const char *>(data), size_t(n));
    return true;
}

bool read_paths(DBusMessageIter *it, std::vector<std::string> &out)
{
    DBusMessageIter v = unwrap(it);
    out.clear();
    if (!is_type(&v, DBUS_TYPE_ARRAY))
        return false;
    DBusMessageIter a;
    dbus_message_iter_recurse(&v, &a);
    for (std::string s; read_string(&a, s); dbus_message_iter_next(&a))
        out.push_back(s);
    return true;
}

// The object paths an answer holds (as its first value); the answer is released.
std::vector<std::string> reply_paths(DBusMessage *reply)
{
    std::vector<std::string> paths;
    DBusMessageIter it;
    if (dbus_message_iter_init(reply, &it))
        read_paths(&it, paths);
    dbus_message_unref(reply);
    return paths;
}

// Calls each(key, value) for every entry of a dictionary with string keys.
void for_each_entry(DBusMessageIter *it, const std::function<void(const std::string &, DBusMessageIter *)> &each)
{
    if (!is_type(it, DBUS_TYPE_ARRAY))
        return;
    DBusMessageIter a;
    dbus_message_iter_recurse(it, &a);
    for (; is_type(&a, DBUS_TYPE_DICT_ENTRY); dbus_message_iter_next(&a)) {
        DBusMessageIter e;
        dbus_message_iter_recurse(&a, &e);
        std::string key;
        if (!read_string(&e, key))
            continue;
        dbus_message_iter_next(&e);
        each(key, &e);
    }
}

DBusMessage *method(const std::string &path, const char *iface, const char *name)
{
    return dbus_message_new_method_call(NM_SERVICE, path.c_str(), iface, name);
}

}  // namespace

NmClient::NmClient(int timeout_ms) : timeout_ms_(timeout_ms) {}

NmClient::~NmClient()
{
    if (bus_) {
        dbus_connection_close(bus_);
        dbus_connection_unref(bus_);
    }
}

NmResult NmClient::available()
{
    if (bus_ && !dbus_connection_get_is_connected(bus_)) {
        dbus_connection_unref(bus_);
        bus_ = nullptr;
    }
    NmResult r = NmResult::Ok;
    if (!bus_ && !connectBus(r))
        return r;
    DBusMessage *ask = dbus_message_new_method_call("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                    "org.freedesktop.DBus", "NameHasOwner");
    const char *name = NM_SERVICE;
    dbus_message_append_args(ask, DBUS_TYPE_STRING, &name, DBUS_TYPE_INVALID);
    DBusMessage *reply = call(ask, r);
    if (!reply)
        return r;
    dbus_bool_t owned = FALSE;
    dbus_message_get_args(reply, nullptr, DBUS_TYPE_BOOLEAN, &owned, DBUS_TYPE_INVALID);
    dbus_message_unref(reply);
    if (!owned)
        last_error_ = "NetworkManager is not on the system bus";
    return owned ? NmResult::Ok : NmResult::NoBus;
}

// The system bus, greeted within the client's time-out (the library's own greeting would wait
// far longer on a bus that accepts and never answers).
bool NmClient::connectBus(NmResult &result)
{
    const char *env = getenv("DBUS_SYSTEM_BUS_ADDRESS");
    const std::string address = env && *env ? env : "unix:path=/var/run/dbus/system_bus_socket";
    DBusError err;
    dbus_error_init(&err);
    bus_ = dbus_connection_open_private(address.c_str(), &err);
    if (!bus_) {
        last_error_ = "no system bus at " + address + ": " + (err.message ? err.message : "");
        dbus_error_free(&err);
        result = NmResult::NoBus;
        return false;
    }
    dbus_connection_set_exit_on_disconnect(bus_, FALSE);
    // The library waits for the authentication without any limit: it is driven here.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms_);
    while (!dbus_connection_get_is_authenticated(bus_) && dbus_connection_get_is_connected(bus_)) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            break;
        dbus_connection_read_write(bus_, int(left.count()));
    }
    DBusMessage *hello = nullptr;
    if (dbus_connection_get_is_authenticated(bus_)) {
        hello = call(dbus_message_new_method_call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                                  "Hello"),
                     result);
    } else {
        result = NmResult::NoAnswer;
        last_error_ = "no answer to the authentication";
    }
    const char *name = nullptr;
    if (hello && dbus_message_get_args(hello, nullptr, DBUS_TYPE_STRING, &name, DBUS_TYPE_INVALID) &&
        dbus_bus_set_unique_name(bus_, name)) {
        dbus_message_unref(hello);
        return true;
    }
    if (hello) {
        dbus_message_unref(hello);
        result = NmResult::Failed;
    }
    last_error_ = "the system bus at " + address + " did not greet: " + last_error_;
    dbus_connection_close(bus_);
    dbus_connection_unref(bus_);
    bus_ = nullptr;
    return false;
}

DBusMessage *NmClient::call(DBusMessage *msg, NmResult &result)
{
    if (!msg) {
        result = NmResult::Failed;
        return nullptr;
    }
    if (!bus_) {
        dbus_message_unref(msg);
        result = NmResult::NoBus;
        return nullptr;
    }
    DBusError err;
    dbus_error_init(&err);
    DBusMessage *reply = dbus_connection_send_with_reply_and_block(bus_, msg, timeout_ms_, &err);
    dbus_message_unref(msg);
    if (reply) {
        result = NmResult::Ok;
        return reply;
    }
    const std::string name = err.name ? err.name : "";
    last_error_ = name + ": " + (err.message ? err.message : "");
    if (name == DBUS_ERROR_NO_REPLY || name == DBUS_ERROR_TIMEOUT || name == DBUS_ERROR_TIMED_OUT)
        result = NmResult::NoAnswer;
    else if (name == DBUS_ERROR_ACCESS_DENIED || name.find("PermissionDenied") != std::string::npos ||
             name.find("NotAuthorized") != std::string::npos)
        result = NmResult::Denied;
    else if (name == DBUS_ERROR_SERVICE_UNKNOWN || name == DBUS_ERROR_NAME_HAS_NO_OWNER ||
             name == DBUS_ERROR_DISCONNECTED)
        result = NmResult::NoBus;
    else if (name == DBUS_ERROR_UNKNOWN_OBJECT || name == DBUS_ERROR_UNKNOWN_METHOD ||
             name.find("UnknownDevice") != std::string::npos || name.find("UnknownConnection") != std::string::npos)
        result = NmResult::NotFound;
    else
        result = NmResult::Failed;
    dbus_error_free(&err);
    return nullptr;
}

NmResult NmClient::property(const std::string &path, const char *iface, const char *name, DBusMessage *&reply)
{
    DBusMessage *get = method(path, PROPERTIES_IFACE, "Get");
    dbus_message_append_args(get, DBUS_TYPE_STRING, &iface, DBUS_TYPE_STRING, &name, DBUS_TYPE_INVALID);
    NmResult r;
    reply = call(get, r);
    return r;
}

NmResult NmClient::device(const std::string &iface, std::string &path)
{
    path.clear();
    DBusMessage *ask = method(NM_PATH, NM_IFACE, "GetDeviceByIpIface");
    const char *name = iface.c_str();
    dbus_message_append_args(ask, DBUS_TYPE_STRING, &name, DBUS_TYPE_INVALID);
    NmResult r;
    DBusMessage *reply = call(ask, r);
    if (!reply)
        return r;
    DBusMessageIter it;
    bool read = dbus_message_iter_init(reply, &it) && read_string(&it, path);
    dbus_message_unref(reply);
    return read && path != "/" ? NmResult::Ok : NmResult::NotFound;
}

NmResult NmClient::deviceState(const std::string &device, uint32_t &state)
{
    DBusMessage *reply = nullptr;
    NmResult r = property(device, NM_DEVICE_IFACE, "State", reply);
    if (!reply)
        return r;
    DBusMessageIter it;
    bool read = dbus_message_iter_init(reply, &it) && read_u32(&it, state);
    dbus_message_unref(reply);
    return read ? NmResult::Ok : NmResult::Failed;
}

NmResult NmClient::accessPoints(const std::string &device, std::vector<NmAccessPoint> &out)
{
    out.clear();
    DBusMessage *reply = nullptr;
    NmResult r = property(device, NM_WIRELESS_IFACE, "AccessPoints", reply);
    if (!reply)
        return r;
    DBusMessageIter it;
    for (const std::string &p : reply_paths(reply)) {
        DBusMessage *all = method(p, PROPERTIES_IFACE, "GetAll");
        const char *iface = NM_AP_IFACE;
        dbus_message_append_args(all, DBUS_TYPE_STRING, &iface, DBUS_TYPE_INVALID);
        DBusMessage *props = call(all, r);
        if (!props)
            continue;  // gone since the list was read
        NmAccessPoint ap;
        ap.path = p;
        if (dbus_message_iter_init(props, &it))
            for_each_entry(&it, [&](const std::string &key, DBusMessageIter *v) {
                uint32_t strength = 0;
                if (key == "HwAddress")
                    read_string(v, ap.bssid);
                else if (key == "Strength" && read_u32(v, strength))
                    ap.strength = uint8_t(strength);
            });
        dbus_message_unref(props);
        out.push_back(ap);
    }
    return NmResult::Ok;
}

NmResult NmClient::settings(const std::string &path, NmProfile &out, bool &wifi)
{
    wifi = false;
    NmResult r;
    DBusMessage *reply = call(dbus_message_new_method_call(NM_SERVICE, path.c_str(), NM_CONNECTION_IFACE,
                                                           "GetSettings"), r);
    if (!reply)
        return r;
    out.path = path;
    DBusMessageIter it;
    if (dbus_message_iter_init(reply, &it))
        for_each_entry(&it, [&](const std::string &setting, DBusMessageIter *values) {
            for_each_entry(values, [&](const std::string &key, DBusMessageIter *v) {
                std::string text;
                if (setting == "connection" && key == "id")
                    read_string(v, out.id);
                else if (setting == "connection" && key == "type" && read_string(v, text))
                    wifi = text == "802-11-wireless";
                else if (setting == "802-11-wireless" && key == "ssid")
                    read_bytes(v, out.ssid);
            });
        });
    dbus_message_unref(reply);
    return NmResult::Ok;
}

NmResult NmClient::wifiProfiles(std::vector<NmProfile> &out)
{
    out.clear();
    NmResult r;
    DBusMessage *reply = call(method(NM_SETTINGS_PATH, NM_SETTINGS_IFACE, "ListConnections"), r);
    if (!reply)
        return r;
    for (const std::string &p : reply_paths(reply)) {
        NmProfile profile;
        bool wifi = false;
        if (settings(p, profile, wifi) == NmResult::Ok && wifi)
            out.push_back(profile);
    }
    return NmResult::Ok;
}

NmResult NmClient::activate(const std::string &connection, const std::string &device, const std::string &ap)
{
    DBusMessage *ask = method(NM_PATH, NM_IFACE, "ActivateConnection");
    const char *c = connection.c_str();
    const char *d = device.c_str();
    const char *a = ap.c_str();
    dbus_message_append_args(ask, DBUS_TYPE_OBJECT_PATH, &c, DBUS_TYPE_OBJECT_PATH, &d, DBUS_TYPE_OBJECT_PATH, &a,
                             DBUS_TYPE_INVALID);
    NmResult r;
    DBusMessage *reply = call(ask, r);
    if (reply)
        dbus_message_unref(reply);
    return r;
}
