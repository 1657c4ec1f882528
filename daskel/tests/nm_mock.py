'''NetworkManager for the agent's tests: python3-dbusmock's template, answering where it matters
as NetworkManager's interface files say. Devices are found by their IP interface; unknown
names get NetworkManager's own errors; an activation needs a connection available on the
device and an existing access point, and lands on the access point the connection's
802-11-wireless.bssid names (without one, on the strongest with its SSID, as the supplicant
would choose); a connection with a key and none given fails for want of secrets. Slow
connections answer their GetSettings late without holding up other calls.
'''

import uuid

import dbus
import dbus.service
from gi.repository import GLib

import dbusmock
from dbusmock.templates.networkmanager import *  # noqa: F401,F403 (the template and its mock methods)
from dbusmock.templates import networkmanager as base

NM_ERROR = 'org.freedesktop.NetworkManager.'
WIRELESS_IFACE = 'org.freedesktop.NetworkManager.Device.Wireless'
FLAG_UNSAVED = 0x1
FLAG_VOLATILE = 0x4

# Connections that are not dbusmock objects (the slow ones) and their settings, by path.
slow_objects = {}
slow_settings = {}


def error(name, text):
    return dbus.exceptions.DBusException(text, name=NM_ERROR + name)


def nm():
    return dbusmock.get_object(base.MANAGER_OBJ)


def settings_of(path):
    if path in slow_settings:
        return slow_settings[path]
    return dbusmock.get_object(path).settings


def known_device(path):
    if path not in nm().GetDevices():
        raise error('UnknownDevice', f'No device found for the requested path {path}.')
    return dbusmock.get_object(path)


def ap_props(path):
    return dbusmock.get_object(path).GetAll(base.ACCESS_POINT_IFACE)


def not_available(settings, dev, because):
    iface = dev.Get(base.DEVICE_IFACE, 'Interface')
    return error('ConnectionNotAvailable',
                 f"Connection '{settings['connection']['id']}' is not available on device {iface} because {because}")


def landing_ap(settings, dev, specific):
    '''The access point an activation lands on, checking what NetworkManager checks.'''
    wifi = settings.get('802-11-wireless', {})
    ssid = bytes(wifi.get('ssid', b''))
    if specific != '/' and specific not in dev.access_points:
        raise not_available(settings, dev, 'requested access point not found')
    candidates = [p for p in dev.access_points if bytes(ap_props(p)['Ssid']) == ssid]
    if 'bssid' in wifi:
        held = ':'.join(f'{b:02X}' for b in wifi['bssid'])
        candidates = [p for p in candidates if str(ap_props(p)['HwAddress']).upper() == held]
    if not candidates:
        raise not_available(settings, dev, 'no compatible access point is seen')
    return max(candidates, key=lambda p: int(ap_props(p)['Strength']))


def activate_on(dev_path, conn, ap):
    dev = dbusmock.get_object(dev_path)
    active = base.activate_connection(nm(), conn, dev_path, ap)
    if 'ActiveAccessPoint' in dev.props.get(WIRELESS_IFACE, {}):
        dev.Set(WIRELESS_IFACE, 'ActiveAccessPoint', dbus.ObjectPath(ap))
    else:
        dev.AddProperty(WIRELESS_IFACE, 'ActiveAccessPoint', dbus.ObjectPath(ap))
    dev.Set(base.DEVICE_IFACE, 'State', dbus.UInt32(100))
    return active


def get_device_by_ip_iface(_self, iface):
    for path in nm().GetDevices():
        if dbusmock.get_object(path).Get(base.DEVICE_IFACE, 'IpInterface') == iface:
            return dbus.ObjectPath(path)
    raise error('UnknownDevice', 'No device found for the requested iface.')


def activate_connection(_self, conn, dev_path, specific):
    if conn not in dbusmock.get_object(base.SETTINGS_OBJ).ListConnections():
        raise error('UnknownConnection', f'Connection {conn} is not known.')
    dev = known_device(dev_path)
    settings = settings_of(conn)
    if conn not in dev.Get(base.DEVICE_IFACE, 'AvailableConnections'):
        raise not_available(settings, dev, 'profile is not compatible with device')
    return activate_on(dev_path, conn, landing_ap(settings, dev, specific))


def add_and_activate_connection2(_self, settings, dev_path, specific, options):
    dev = known_device(dev_path)
    if specific not in dev.access_points:
        raise dbus.exceptions.DBusException('The access point was not found in the scan list.',
                                            name=NM_ERROR + 'Device.SpecificObjectNotFound')
    ap = landing_ap(settings, dev, specific)
    persist = str(options.get('persist', 'disk'))
    settings = {k: dict(v) for k, v in settings.items()}
    settings['connection'].setdefault('uuid', str(uuid.uuid4()))
    conn = base.SettingsAddConnection(dbusmock.get_object(base.SETTINGS_OBJ), settings)
    flags = FLAG_UNSAVED | FLAG_VOLATILE if persist == 'volatile' else FLAG_UNSAVED if persist == 'memory' else 0
    dbusmock.get_object(conn).AddProperties(base.CSETTINGS_IFACE, {'Flags': dbus.UInt32(flags)})
    available = dev.Get(base.DEVICE_IFACE, 'AvailableConnections')
    available.append(dbus.ObjectPath(conn))
    dev.Set(base.DEVICE_IFACE, 'AvailableConnections', available)
    security = settings.get('802-11-wireless-security', {})
    if security.get('key-mgmt') in ('wpa-psk', 'sae') and not security.get('psk'):
        dev.Set(base.DEVICE_IFACE, 'State', dbus.UInt32(120))  # failed: no secrets
        dev.Set(base.DEVICE_IFACE, 'StateReason', (dbus.UInt32(120), dbus.UInt32(7)))
        return (dbus.ObjectPath(conn), dbus.ObjectPath('/'), dbus.Dictionary({}, signature='sv'))
    return (dbus.ObjectPath(conn), dbus.ObjectPath(activate_on(dev_path, conn, ap)),
            dbus.Dictionary({}, signature='sv'))


class SlowConnection(dbus.service.Object):
    '''A saved connection whose settings come late; other calls are answered meanwhile.'''

    # No mock methods: dbusmock's method lookup falls back to this class's own.
    methods = {}
    interface = base.CSETTINGS_IFACE

    def __init__(self, connection, path, delay_ms):
        super().__init__(connection, path)
        self.path = path
        self.delay_ms = delay_ms

    @dbus.service.method(base.CSETTINGS_IFACE, in_signature='', out_signature='a{sa{sv}}',
                         async_callbacks=('reply', 'fail'))
    def GetSettings(self, reply, fail):  # pylint: disable=unused-argument
        settings = slow_settings[self.path]
        GLib.timeout_add(self.delay_ms, lambda: reply(settings) and False)


@dbus.service.method(base.MOCK_IFACE, in_signature='ssu', out_signature='s')
def AddSlowWiFiConnection(self, name, ssid, delay_ms):
    '''Adds a saved WiFi connection whose GetSettings answers after delay_ms.'''
    path = base.SETTINGS_OBJ + '/' + name
    slow_settings[path] = {
        'connection': {'id': name, 'type': '802-11-wireless', 'uuid': str(uuid.uuid4())},
        '802-11-wireless': {'ssid': dbus.ByteArray(ssid.encode('UTF-8')), 'mode': 'infrastructure'},
    }
    slow_objects[path] = SlowConnection(self.connection, path, delay_ms)
    settings_obj = dbusmock.get_object(base.SETTINGS_OBJ)
    connections = settings_obj.Get(base.SETTINGS_IFACE, 'Connections')
    connections.append(dbus.ObjectPath(path))
    settings_obj.Set(base.SETTINGS_IFACE, 'Connections', connections)
    return path


@dbus.service.method(base.MOCK_IFACE, in_signature='', out_signature='')
def RemoveSlowConnections(self):
    '''Removes every connection AddSlowWiFiConnection added.'''
    settings_obj = dbusmock.get_object(base.SETTINGS_OBJ)
    connections = [c for c in settings_obj.Get(base.SETTINGS_IFACE, 'Connections') if c not in slow_settings]
    settings_obj.Set(base.SETTINGS_IFACE, 'Connections', dbus.Array(connections, signature='o'))
    for path, obj in list(slow_objects.items()):
        obj.remove_from_connection()
        del slow_objects[path]
    slow_settings.clear()


def settings_without_secrets(conn):
    return {name: {k: v for k, v in values.items() if (name, k) not in conn.secret_keys}
            for name, values in conn.settings.items()}


def secrets_of(conn, setting):
    if setting not in conn.settings:
        raise error('Settings.InvalidSetting', f'Connection has no setting {setting}.')
    return {setting: {k: v for k, v in conn.settings[setting].items() if (setting, k) in conn.secret_keys}}


@dbus.service.method(base.MOCK_IFACE, in_signature='ssss', out_signature='')
def SetSecret(_self, connection, setting, key, value):
    '''Stores a secret of a saved connection: GetSecrets gives it, GetSettings does not.'''
    conn = dbusmock.get_object(connection)
    conn.settings.setdefault(setting, {})[key] = value
    conn.secret_keys = getattr(conn, 'secret_keys', set()) | {(setting, key)}
    conn.ConnectionGetSettings = settings_without_secrets
    conn.ConnectionGetSecrets = secrets_of


def load(mock, parameters):
    base.load(mock, parameters)
    nm().AddMethods(base.MANAGER_IFACE, [
        ('GetDeviceByIpIface', 's', 'o', get_device_by_ip_iface),
        ('ActivateConnection', 'ooo', 'o', activate_connection),
        ('AddAndActivateConnection2', 'a{sa{sv}}ooa{sv}', 'ooa{sv}', add_and_activate_connection2),
    ])
