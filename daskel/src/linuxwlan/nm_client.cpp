/*
 * Talks to NetworkManager over the D-Bus system bus to find a WiFi device, read its access points
 * and saved profiles, and activate a connection, optionally tied to one BSSID. Requests go through
 * callAll, which sends a batch, waits for it and turns D-Bus errors into an NmResult and
 * last_error_. available has to succeed first, since it opens the private connection the others
 * share; without it they return NoBus. startOperation sets one deadline for the calls that follow,
 * and msLeft gives each batch what remains of it. The free functions above the class read answers
 * and build the nested dictionaries NetworkManager expects.
 */
#include "nm_client.h"

#include <dbus/dbus.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>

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
// This interface belongs to D-Bus itself; NetworkManager's objects answer it, and its Get and
// GetAll take the name of the interface whose properties are wanted.
const char *const PROPERTIES_IFACE = "org.freedesktop.DBus.Properties";

// Past the last element libdbus reports DBUS_TYPE_INVALID, so a test for a wanted type also serves
// as the end test in the loops below.
bool is_type(DBusMessageIter *it, int type)
{
    return dbus_message_iter_get_arg_type(it) == type;
}

// The value inside a variant (or the value itself when it is none).
DBusMessageIter unwrap(DBusMessageIter *it)
{
    // Works on a copy, so the caller's iterator stays where it was and can still be advanced with
    // dbus_message_iter_next.
    DBusMessageIter inner = *it;
    if (is_type(it, DBUS_TYPE_VARIANT))
        dbus_message_iter_recurse(it, &inner);
    return inner;
}

// Takes strings and object paths alike, bare or in a variant. On any other type it returns false
// and leaves out as it was, so a default set by the caller survives.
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

// Accepts a byte as well as a uint32 and widens it, so that a property such as Strength can be
// read by the same function as State. Other types return false and leave out unchanged.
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

// Reads an array of bytes, such as an SSID, into a string by length. An SSID may hold zero bytes
// or text that is not UTF-8, so the result must not be handled as a C string.
bool read_bytes(DBusMessageIter *it, std::string &out)
{
    DBusMessageIter v = unwrap(it);
    if (!is_type(&v, DBUS_TYPE_ARRAY) || dbus_message_iter_get_element_type(&v) != DBUS_TYPE_BYTE)
        return false;
    DBusMessageIter a;
    dbus_message_iter_recurse(&v, &a);
    const unsigned char *data = nullptr;
    int n = 0;
    // The pointer obtained here points into the message, so the bytes are copied out before the
    // caller releases it.
    dbus_message_iter_get_fixed_array(&a, &data, &n);
    out.assign(reinterpret_cast<const char *>(data), size_t(n));
    return true;
}

// Clears out before checking the type, so a failed read leaves an empty list and never old paths.
bool read_paths(DBusMessageIter *it, std::vector<std::string> &out)
{
    DBusMessageIter v = unwrap(it);
    out.clear();
    if (!is_type(&v, DBUS_TYPE_ARRAY))
        return false;
    DBusMessageIter a;
    dbus_message_iter_recurse(&v, &a);
    // The loop ends when read_string fails, which happens past the last element as well as on an
    // element that is neither string nor path.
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
    // The paths are copies by now, so the answer can go. Callers must not touch reply after this
    // call.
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
        // An entry whose key is not a string is skipped, and the remaining entries are still
        // visited.
        if (!read_string(&e, key))
            continue;
        // Moves from the key to the value. The callback gets the value as it stands, a variant in
        // a{sv} or an array in a{sa{sv}}, and the read functions unwrap the variant themselves.
        dbus_message_iter_next(&e);
        each(key, &e);
    }
}

// Builds a call to an object of NetworkManager. The caller owns the message until it hands it to
// call or callAll, which release it.
DBusMessage *method(const std::string &path, const char *iface, const char *name)
{
    return dbus_message_new_method_call(NM_SERVICE, path.c_str(), iface, name);
}

// Copies the value at from (of any type) to to.
void copy_value(DBusMessageIter *from, DBusMessageIter *to)
{
    const int type = dbus_message_iter_get_arg_type(from);
    if (dbus_type_is_basic(type)) {
        // DBusBasicValue is a union large enough for every basic type. For strings it holds a
        // pointer into the source message, which append_basic then copies into the target.
        DBusBasicValue v;
        dbus_message_iter_get_basic(from, &v);
        dbus_message_iter_append_basic(to, type, &v);
        return;
    }
    DBusMessageIter in, out;
    dbus_message_iter_recurse(from, &in);
    char *signature = nullptr;
    if (type == DBUS_TYPE_ARRAY) {
        char *whole = dbus_message_iter_get_signature(from);
        // The signature of an array starts with its 'a', so skipping one character leaves that of
        // the element: "a{sv}" gives "{sv}", and "ay" gives "y". It is taken from the array
        // itself, so an empty array keeps its element type too.
        signature = strdup(whole + 1);  // the element's signature
        dbus_free(whole);
    } else if (type == DBUS_TYPE_VARIANT) {
        char *inner = dbus_message_iter_get_signature(&in);
        signature = strdup(inner);
        dbus_free(inner);
    }
    // Structs and dictionary entries are opened with a null signature, as libdbus requires; arrays
    // and variants need theirs. The contents then follow by recursion, so any depth of nesting is
    // copied.
    dbus_message_iter_open_container(to, type, signature, &out);
    for (; dbus_message_iter_get_arg_type(&in) != DBUS_TYPE_INVALID; dbus_message_iter_next(&in))
        copy_value(&in, &out);
    dbus_message_iter_close_container(to, &out);
    free(signature);
}

// Adds one {key: variant} entry to an a{sv}. value is the address of the value: for a string the
// address of the char pointer, for a boolean that of a dbus_bool_t, because libdbus reads four
// bytes there and a C++ bool is smaller.
void append_entry(DBusMessageIter *dict, const char *key, int type, const void *value)
{
    const char signature[2] = {char(type), 0};
    DBusMessageIter entry, variant;
    dbus_message_iter_open_container(dict, DBUS_TYPE_DICT_ENTRY, nullptr, &entry);
    dbus_message_iter_append_basic(&entry, DBUS_TYPE_STRING, &key);
    dbus_message_iter_open_container(&entry, DBUS_TYPE_VARIANT, signature, &variant);
    dbus_message_iter_append_basic(&variant, type, value);
    // Containers are closed from the inside out; libdbus does not allow a parent to be used while
    // a child is open.
    dbus_message_iter_close_container(&entry, &variant);
    dbus_message_iter_close_container(dict, &entry);
}

// The same for a byte array, which needs one more container level: entry, variant of type "ay",
// then the array of "y". The BSSID is sent this way, as six raw bytes and not as text.
void append_bytes_entry(DBusMessageIter *dict, const char *key, const std::vector<unsigned char> &bytes)
{
    DBusMessageIter entry, variant, array;
    dbus_message_iter_open_container(dict, DBUS_TYPE_DICT_ENTRY, nullptr, &entry);
    dbus_message_iter_append_basic(&entry, DBUS_TYPE_STRING, &key);
    dbus_message_iter_open_container(&entry, DBUS_TYPE_VARIANT, "ay", &variant);
    dbus_message_iter_open_container(&variant, DBUS_TYPE_ARRAY, "y", &array);
    const unsigned char *data = bytes.data();
    dbus_message_iter_append_fixed_array(&array, DBUS_TYPE_BYTE, &data, int(bytes.size()));
    dbus_message_iter_close_container(&variant, &array);
    dbus_message_iter_close_container(&entry, &variant);
    dbus_message_iter_close_container(dict, &entry);
}

// The first value of an answer, when it is a dictionary of settings (a{sa{sv}}).
bool settings_of(DBusMessage *reply, DBusMessageIter &it)
{
    // A null reply is accepted and gives false, so callers may pass on the result of a failed
    // request. On true, it stands at the outer array, ready for for_each_entry or a recurse.
    return reply && dbus_message_iter_init(reply, &it) && is_type(&it, DBUS_TYPE_ARRAY);
}

// Takes a fresh random UUID from the Linux kernel, which makes a new one at each read. The result
// is empty when the file cannot be read, and activateHeld then refuses to go on.
std::string random_uuid()
{
    std::string text;
    if (FILE *f = fopen("/proc/sys/kernel/random/uuid", "r")) {
        char line[64] = {};
        if (fgets(line, sizeof line, f))
            text.assign(line, strnlen(line, sizeof line));
        fclose(f);
    }
    // The kernel ends the line with a newline, which would make the UUID invalid: 37 characters
    // read become 36.
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    return text;
}

// Turns the text form of a BSSID into six bytes: "0a:1b:2c:3d:4e:5f" gives 10, 27, 44, 61, 78, 95.
// With fewer than six parts it returns false and leaves out unchanged.
bool parse_bssid(const std::string &text, std::vector<unsigned char> &out)
{
    unsigned b[6];
    if (sscanf(text.c_str(), "%2x:%2x:%2x:%2x:%2x:%2x", &b[0], &b[1], &b[2], &b[3], &b[4], &b[5]) != 6)
        return false;
    out.assign(b, b + 6);
    return true;
}

using Reply = std::unique_ptr<DBusMessage, void (*)(DBusMessage *)>;

// Copies the values of one setting (a{sv}), but those a held copy sets itself.
void copy_setting_values(const std::string &setting, DBusMessageIter *values, DBusMessageIter *out)
{
    DBusMessageIter e;
    dbus_message_iter_recurse(values, &e);
    for (; is_type(&e, DBUS_TYPE_DICT_ENTRY); dbus_message_iter_next(&e)) {
        DBusMessageIter kv;
        dbus_message_iter_recurse(&e, &kv);
        std::string key;
        read_string(&kv, key);
        // The keys uuid, id, autoconnect and bssid are written anew by append_held_settings, and
        // copying them too would put the same key in the dictionary twice. timestamp and
        // seen-bssids record the saved profile's past use and are left out of the copy altogether.
        const bool own = (setting == "connection" &&
                          (key == "uuid" || key == "id" || key == "autoconnect" || key == "timestamp")) ||
                         (setting == "802-11-wireless" && (key == "bssid" || key == "seen-bssids"));
        if (!own)
            copy_value(&e, out);
    }
}

// The settings of a held copy (a{sa{sv}}): every setting as saved with its secrets, the
// BSSID set, a name and UUID of its own, never connected automatically.
void append_held_settings(DBusMessageIter *args, DBusMessage *settings, const std::map<std::string, Reply> &secrets,
                          const std::string &id, const std::string &uuid, const std::vector<unsigned char> &bssid)
{
    DBusMessageIter all, it, setting;
    dbus_message_iter_open_container(args, DBUS_TYPE_ARRAY, "{sa{sv}}", &all);
    const bool any = settings_of(settings, it);
    // setting is only initialised when there are settings, which is why the loop tests any before
    // it looks at setting. Without settings the function still appends an empty dictionary, so the
    // argument keeps its type.
    if (any)
        dbus_message_iter_recurse(&it, &setting);
    for (; any && is_type(&setting, DBUS_TYPE_DICT_ENTRY); dbus_message_iter_next(&setting)) {
        DBusMessageIter entry, out_entry, out_values;
        dbus_message_iter_recurse(&setting, &entry);
        std::string name;
        read_string(&entry, name);
        dbus_message_iter_next(&entry);
        const char *n = name.c_str();
        dbus_message_iter_open_container(&all, DBUS_TYPE_DICT_ENTRY, nullptr, &out_entry);
        dbus_message_iter_append_basic(&out_entry, DBUS_TYPE_STRING, &n);
        dbus_message_iter_open_container(&out_entry, DBUS_TYPE_ARRAY, "{sv}", &out_values);
        if (is_type(&entry, DBUS_TYPE_ARRAY))
            copy_setting_values(name, &entry, &out_values);
        // Secrets go into the same a{sv} as the setting's other values. An answer to GetSecrets is
        // itself an a{sa{sv}}, so the setting has to be looked up by name once more inside it.
        auto secret = secrets.find(name);
        DBusMessageIter held;
        if (secret != secrets.end() && settings_of(secret->second.get(), held))
            for_each_entry(&held, [&](const std::string &setting_name, DBusMessageIter *v) {
                if (setting_name == name && is_type(v, DBUS_TYPE_ARRAY))
                    copy_setting_values(name, v, &out_values);
            });
        // These entries are added while out_values is still open, after the copied ones. They
        // replace the keys copy_setting_values held back, so the two lists of keys must be changed
        // together.
        if (name == "connection") {
            const char *u = uuid.c_str();
            const char *i = id.c_str();
            dbus_bool_t no = FALSE;
            append_entry(&out_values, "uuid", DBUS_TYPE_STRING, &u);
            append_entry(&out_values, "id", DBUS_TYPE_STRING, &i);
            append_entry(&out_values, "autoconnect", DBUS_TYPE_BOOLEAN, &no);
        } else if (name == "802-11-wireless") {
            append_bytes_entry(&out_values, "bssid", bssid);
        }
        dbus_message_iter_close_container(&out_entry, &out_values);
        dbus_message_iter_close_container(&all, &out_entry);
    }
    dbus_message_iter_close_container(args, &all);
}

// A settings answer read as a profile; wifi tells whether it is a WiFi connection.
void read_profile(DBusMessage *reply, const std::string &path, NmProfile &out, bool &wifi)
{
    // Stays false unless a connection type of "802-11-wireless" is found, so an answer without
    // settings is not taken for a WiFi profile. The entries may come in any order, and id and ssid
    // are filled in either way.
    wifi = false;
    out.path = path;
    DBusMessageIter it;
    if (!settings_of(reply, it))
        return;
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
}

}  // namespace

NmClient::NmClient(int timeout_ms) : timeout_ms_(timeout_ms) {}

// Starts a time budget that the following calls share: each gets what the earlier ones left, so a
// sequence such as list, details and activation stays within one time-out. Call it again before
// the next operation, or its calls find the old deadline spent.
void NmClient::startOperation()
{
    deadline_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms_);
}

// A deadline at the clock's maximum means that no operation is running, and each batch then gets
// the full time-out. Otherwise the rest is clamped to 0..timeout_ms_: with 5000 ms, a call 1200 ms
// after the start gets 3800, and one after 6000 ms gets 0, which callAll answers without sending.
int NmClient::msLeft() const
{
    if (deadline_ == std::chrono::steady_clock::time_point::max())
        return timeout_ms_;
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline_ - std::chrono::steady_clock::now());
    return int(std::max<int64_t>(0, std::min<int64_t>(left.count(), timeout_ms_)));
}

NmClient::~NmClient()
{
    if (bus_) {
        // libdbus requires a private connection to be closed before its last reference is dropped;
        // unref alone does not close it.
        dbus_connection_close(bus_);
        dbus_connection_unref(bus_);
    }
}

// Opens the bus if needed, then asks the bus daemon, not NetworkManager, whether the service name
// has an owner, so the answer comes even when NetworkManager is not running. Both a missing bus
// and a missing owner give NoBus.
NmResult NmClient::available()
{
    if (bus_ && !dbus_connection_get_is_connected(bus_)) {
        // This connection is already disconnected, so only the reference is dropped. Clearing bus_
        // makes the next step connect again, which is how the client recovers from a restarted
        // bus.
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
    // Stays FALSE if the answer holds no boolean, so an odd answer counts as no NetworkManager.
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
    // A private connection is not shared with other libdbus users in the process, so closing it
    // here cannot cut them off.
    bus_ = dbus_connection_open_private(address.c_str(), &err);
    if (!bus_) {
        last_error_ = "no system bus at " + address + ": " + (err.message ? err.message : "");
        dbus_error_free(&err);
        result = NmResult::NoBus;
        return false;
    }
    // With this flag on, libdbus would end the whole process when the bus goes away.
    dbus_connection_set_exit_on_disconnect(bus_, FALSE);
    // The library waits for the authentication without any limit: it is driven here.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(msLeft());
    while (!dbus_connection_get_is_authenticated(bus_) && dbus_connection_get_is_connected(bus_)) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            break;
        // Blocks until there is traffic or the remaining time is over, and the loop then checks
        // again. It ends on success, on a lost connection or at the deadline; the test below tells
        // these apart.
        dbus_connection_read_write(bus_, int(left.count()));
    }
    DBusMessage *hello = nullptr;
    if (dbus_connection_get_is_authenticated(bus_)) {
        // Hello must be the first message on a new connection, as the bus refuses others before
        // it. call works here because bus_ is already set.
        hello = call(dbus_message_new_method_call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                                  "Hello"),
                     result);
    } else {
        result = NmResult::NoAnswer;
        last_error_ = "no answer to the authentication";
    }
    const char *name = nullptr;
    // The name from the answer is stored in the connection by hand, as dbus_bus_register, which
    // normally does this, is not used.
    if (hello && dbus_message_get_args(hello, nullptr, DBUS_TYPE_STRING, &name, DBUS_TYPE_INVALID) &&
        dbus_bus_set_unique_name(bus_, name)) {
        dbus_message_unref(hello);
        return true;
    }
    if (hello) {
        dbus_message_unref(hello);
        result = NmResult::Failed;
    }
    // Puts the address in front of the reason already noted, for example "no answer to the
    // authentication".
    last_error_ = "the system bus at " + address + " did not greet: " + last_error_;
    dbus_connection_close(bus_);
    dbus_connection_unref(bus_);
    // A connection that was not greeted is useless, so bus_ goes back to null and the next
    // available tries afresh.
    bus_ = nullptr;
    return false;
}

// A batch of one. It releases msg in every case; a reply that is not null belongs to the caller,
// and an error answer comes back as null with its meaning in result.
DBusMessage *NmClient::call(DBusMessage *msg, NmResult &result)
{
    std::vector<DBusMessage *> replies = callAll({msg}, result);
    return replies.empty() ? nullptr : replies[0];
}

// Sends all calls before waiting for the first, so their waits overlap. It takes over the
// messages, and replies[i] belongs to calls[i], null where there is no good answer. Good replies
// are returned even when result is not Ok, so the caller must release each of them. Example: an
// answer, an UnknownObject error and a time-out give {reply, null, null} and NoAnswer.
std::vector<DBusMessage *> NmClient::callAll(std::vector<DBusMessage *> calls, NmResult &result)
{
    std::vector<DBusMessage *> replies(calls.size(), nullptr);
    std::vector<DBusPendingCall *> pending(calls.size(), nullptr);
    result = NmResult::Ok;
    // Read once for the whole batch: 30 calls with 3000 ms left end after about 3000 ms together,
    // not after 30 times that.
    const int wait = msLeft();
    for (size_t i = 0; i < calls.size(); ++i) {
        if (!calls[i])
            result = NmResult::Failed;
        else if (!bus_)
            result = NmResult::NoBus;
        else if (wait > 0 && !dbus_connection_send_with_reply(bus_, calls[i], &pending[i], wait))
            result = NmResult::Failed;
        // libdbus keeps its own reference to a message it is sending, so this one is dropped
        // whether or not the call went out.
        if (calls[i])
            dbus_message_unref(calls[i]);
    }
    if (wait <= 0 && bus_ && !calls.empty()) {
        result = NmResult::NoAnswer;
        last_error_ = "no time left of the " + std::to_string(timeout_ms_) + " ms of the operation";
    }
    bool unanswered = false;
    NmResult failure = NmResult::Ok;
    for (size_t i = 0; i < calls.size(); ++i) {
        if (!pending[i])
            continue;
        dbus_pending_call_block(pending[i]);  // every call ends by the same deadline
        // When a call times out, libdbus supplies a NoReply error message itself, so late calls
        // take the error path below and become NoAnswer through noteError.
        DBusMessage *reply = dbus_pending_call_steal_reply(pending[i]);
        dbus_pending_call_unref(pending[i]);
        if (!reply)
            continue;
        if (dbus_message_get_type(reply) != DBUS_MESSAGE_TYPE_ERROR) {
            replies[i] = reply;
            continue;
        }
        DBusError err;
        dbus_error_init(&err);
        dbus_set_error_from_message(&err, reply);
        NmResult r;
        noteError(err.name ? err.name : "", err.message ? err.message : "", r);
        dbus_error_free(&err);
        dbus_message_unref(reply);
        // A missing answer outranks other errors, because callers such as wifiProfiles use
        // NoAnswer to tell an incomplete list from one whose entries merely vanished. Among the
        // other errors the first one counts.
        if (r == NmResult::NoAnswer)
            unanswered = true;
        else if (failure == NmResult::Ok)
            failure = r;
    }
    // A failure to send, noted in the first loop, is kept over anything the answers say.
    if (result == NmResult::Ok)
        result = unanswered ? NmResult::NoAnswer : failure;
    return replies;
}

// Maps a D-Bus error name to a result and keeps the full text in last_error_, where a later error
// of the same batch replaces it. NetworkManager's own errors are matched by a part of the name,
// since they carry differing prefixes, as in "org.freedesktop.NetworkManager.UnknownDevice". Names
// that match nothing become Failed.
void NmClient::noteError(const std::string &name, const std::string &message, NmResult &result)
{
    last_error_ = name + ": " + message;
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
}

// Reads one property. The answer holds a single variant, which the read functions unwrap; reply is
// null on failure and otherwise has to be released by the caller.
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
    // "/" is how D-Bus writes "no object", so it counts as not found, like an answer without a
    // path.
    return read && path != "/" ? NmResult::Ok : NmResult::NotFound;
}

// state is written only when the answer holds a number; on every failure it keeps the caller's
// value.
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

// Reads the list of paths with one request, then the properties of all access points in one batch.
// With NoAnswer, out still holds those that were read in time, so a caller can use a partial list.
NmResult NmClient::accessPoints(const std::string &device, std::vector<NmAccessPoint> &out)
{
    out.clear();
    DBusMessage *reply = nullptr;
    NmResult r = property(device, NM_WIRELESS_IFACE, "AccessPoints", reply);
    if (!reply)
        return r;
    const std::vector<std::string> paths = reply_paths(reply);
    std::vector<DBusMessage *> asks;
    for (const std::string &p : paths) {
        DBusMessage *all = method(p, PROPERTIES_IFACE, "GetAll");
        const char *iface = NM_AP_IFACE;
        dbus_message_append_args(all, DBUS_TYPE_STRING, &iface, DBUS_TYPE_INVALID);
        asks.push_back(all);
    }
    std::vector<DBusMessage *> answers = callAll(asks, r);
    for (size_t i = 0; i < paths.size(); ++i) {
        if (!answers[i])
            continue;  // gone since the list was read, or late
        NmAccessPoint ap;
        ap.path = paths[i];
        DBusMessageIter it;
        if (dbus_message_iter_init(answers[i], &it))
            for_each_entry(&it, [&](const std::string &key, DBusMessageIter *v) {
                uint32_t strength = 0;
                if (key == "HwAddress")
                    read_string(v, ap.bssid);
                else if (key == "Strength" && read_u32(v, strength))
                    ap.strength = uint8_t(strength);
            });
        dbus_message_unref(answers[i]);
        out.push_back(ap);
    }
    // Other errors are normal here, since access points come and go between the two requests, and
    // each only costs its own entry.
    return r == NmResult::NoAnswer ? r : NmResult::Ok;
}

// Works in two steps like accessPoints: list the saved connections, then fetch all their settings
// in one batch and keep the WiFi ones. On NoAnswer, out holds the profiles that did arrive.
NmResult NmClient::wifiProfiles(std::vector<NmProfile> &out)
{
    out.clear();
    NmResult r;
    DBusMessage *reply = call(method(NM_SETTINGS_PATH, NM_SETTINGS_IFACE, "ListConnections"), r);
    if (!reply)
        return r;
    const std::vector<std::string> paths = reply_paths(reply);
    std::vector<DBusMessage *> asks;
    for (const std::string &p : paths)
        asks.push_back(method(p, NM_CONNECTION_IFACE, "GetSettings"));
    std::vector<DBusMessage *> answers = callAll(asks, r);
    size_t late = 0;
    for (size_t i = 0; i < paths.size(); ++i) {
        if (!answers[i]) {
            late += r == NmResult::NoAnswer;
            continue;  // removed since the list was read, or late
        }
        NmProfile profile;
        bool wifi = false;
        read_profile(answers[i], paths[i], profile, wifi);
        dbus_message_unref(answers[i]);
        if (wifi)
            out.push_back(profile);
    }
    if (r != NmResult::NoAnswer)
        return NmResult::Ok;
    // Replaces the bare D-Bus error with the progress made: 40 connections of which 3 gave no
    // answer read as "37 of 40".
    last_error_ = "saved connections read: " + std::to_string(paths.size() - late) + " of " +
                  std::to_string(paths.size()) + " within " + std::to_string(timeout_ms_) + " ms";
    return r;
}

// Ok means that NetworkManager accepted the request, not that the device is connected; deviceState
// shows how it goes on.
NmResult NmClient::activate(const std::string &connection, const std::string &device)
{
    DBusMessage *ask = method(NM_PATH, NM_IFACE, "ActivateConnection");
    const char *c = connection.c_str();
    const char *d = device.c_str();
    // "/" as the specific object leaves the choice of access point to NetworkManager. activateHeld
    // names one instead.
    const char *any = "/";
    dbus_message_append_args(ask, DBUS_TYPE_OBJECT_PATH, &c, DBUS_TYPE_OBJECT_PATH, &d, DBUS_TYPE_OBJECT_PATH, &any,
                             DBUS_TYPE_INVALID);
    NmResult r;
    DBusMessage *reply = call(ask, r);
    if (reply)
        dbus_message_unref(reply);
    return r;
}

// Connects to one given access point through a temporary copy of the saved profile, which itself
// stays unchanged. The BSSID and UUID are checked before anything is sent, then come settings,
// secrets and the activation of the copy, all within the same deadline.
NmResult NmClient::activateHeld(const NmProfile &saved, const std::string &device, const NmAccessPoint &ap)
{
    std::vector<unsigned char> bssid;
    const std::string uuid = random_uuid();
    if (!parse_bssid(ap.bssid, bssid) || uuid.empty()) {
        last_error_ = "no BSSID in \"" + ap.bssid + "\", or no UUID";
        return NmResult::Failed;
    }
    NmResult r;
    Reply settings(call(method(saved.path, NM_CONNECTION_IFACE, "GetSettings"), r), dbus_message_unref);
    if (!settings)
        return r;
    // The secrets of the settings that hold them; a connection without them has none.
    std::map<std::string, Reply> secrets;
    DBusMessageIter it;
    if (settings_of(settings.get(), it))
        for_each_entry(&it, [&](const std::string &name, DBusMessageIter *) {
            if (name != "802-11-wireless-security" && name != "802-1x")
                return;
            // GetSettings leaves secrets out, so they are asked for separately, by setting name.
            // Without them the copy would reach NetworkManager without its password.
            DBusMessage *ask = method(saved.path, NM_CONNECTION_IFACE, "GetSecrets");
            const char *n = name.c_str();
            dbus_message_append_args(ask, DBUS_TYPE_STRING, &n, DBUS_TYPE_INVALID);
            NmResult got;
            if (DBusMessage *answer = call(ask, got))
                secrets.emplace(name, Reply(answer, dbus_message_unref));
            else if (got == NmResult::Denied || got == NmResult::NoAnswer || got == NmResult::NoBus)
                r = got;
        });
    if (r != NmResult::Ok)
        return r;

    DBusMessage *ask = method(NM_PATH, NM_IFACE, "AddAndActivateConnection2");
    DBusMessageIter args, options;
    dbus_message_iter_init_append(ask, &args);
    // The order of arguments is fixed by the method: settings, device, access point, options. The
    // copy gets a name that shows its BSSID, such as "Home (0A:1B:2C:3D:4E:5F)", and its own UUID,
    // because NetworkManager tells profiles apart by UUID.
    append_held_settings(&args, settings.get(), secrets, saved.id + " (" + ap.bssid + ")", uuid, bssid);
    const char *d = device.c_str();
    const char *a = ap.path.c_str();
    dbus_message_iter_append_basic(&args, DBUS_TYPE_OBJECT_PATH, &d);
    dbus_message_iter_append_basic(&args, DBUS_TYPE_OBJECT_PATH, &a);
    dbus_message_iter_open_container(&args, DBUS_TYPE_ARRAY, "{sv}", &options);
    // A volatile profile is not saved to disk, and NetworkManager deletes it once it is
    // disconnected, so held copies do not pile up among the saved connections.
    const char *persist = "volatile";
    append_entry(&options, "persist", DBUS_TYPE_STRING, &persist);
    dbus_message_iter_close_container(&args, &options);
    Reply activated(call(ask, r), dbus_message_unref);
    return r;
}
