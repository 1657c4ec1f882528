/*
 * Saves, loads and compares network profiles through a single attribute list, visitAttributes,
 * which hands every field to a visitor that writes, reads or collects it. Loading remembers the
 * stored text of secrets that cannot be unprotected here, and saving consults that memory to put
 * the same text back. The setters rely on the comparisons built from the same list to announce
 * only real changes.
 */
#include "network.h"

#include "base/domflags.h"
#include "base/notice.h"
#include "secretprotector.h"

#include <QStringList>

namespace {

// Writes the attributes of a network element; secrets protected.
struct AttributeWriter
{
    QDomElement &element;
    const QHash<QString, QString> &foreignSecrets;
    // Names of the secrets that failed to be protected, gathered here so that save can report them
    // in one message.
    QStringList unprotected;

    void text(const char *name, const QString &value)
    {
        element.setAttribute(QLatin1String(name), value);
    }
    void flag(const char *name, bool value) { text(name, flagText(value)); }
    void number(const char *name, int value) { text(name, QString::number(value)); }
    void secret(const char *name, const QString &value)
    {
        const QString attribute = QLatin1String(name);
        const auto foreign = foreignSecrets.constFind(attribute);
        QString stored;
        // Both conditions matter: a secret replaced since loading differs from the remembered text
        // and is protected like any other, although its entry is still in the hash.
        if (foreign != foreignSecrets.constEnd() && foreign.value() == value)
            stored = value;  // still the unreadable text it was read as
        else if (!SecretProtector::forCurrentUser().protect(value, &stored))
            unprotected << attribute;
        element.setAttribute(attribute, stored);
    }
};

// Reads them back: a missing attribute gives an empty text, false or 0.
struct AttributeReader
{
    const QDomElement &element;
    // Filled while reading, keyed by attribute name, which is also the key the writer looks up.
    QHash<QString, QString> &foreignSecrets;

    void text(const char *name, QString &value) { value = element.attribute(QLatin1String(name)); }
    void flag(const char *name, bool &value) { value = attributeFlag(element, QLatin1String(name)); }
    void number(const char *name, int &value)
    {
        // Text that is not a number gives 0 as well, since toInt returns 0 on failure.
        value = element.attribute(QLatin1String(name)).toInt();
    }
    void secret(const char *name, QString &value)
    {
        const QString stored = element.attribute(QLatin1String(name));
        const auto secret = SecretProtector::forCurrentUser().unprotect(stored);
        value = secret.value;
        // What is remembered is the text as it stood in the element, so that a later save can
        // write it without protecting it a second time.
        if (secret.foreign)
            foreignSecrets.insert(QLatin1String(name), stored);
    }
};

} // namespace

// The attributes of a network element, in the order they are written.
// Text is QString or const QString, and so on, so that one list serves writing and
// reading.
template <typename Io, typename Text, typename Addressing, typename Security>
static void visitAttributes(Io &io, Text &name, Text &ssid, Text &webAuthName,
                            Text &webAuthPassword, Addressing &a, Security &s)
{
    // The names are matched literally in both directions: after renaming one, reading an element
    // saved under the old name yields an empty text, false or 0. A field added to this list is
    // saved, loaded and compared at once; one left out is ignored by all three.
    io.text("name", name);
    io.text("ssid", ssid);
    io.text("webAuthName", webAuthName);
    io.secret("webAuthPassword", webAuthPassword);
    io.flag("isStatic", a.isStatic);
    io.text("ipv4Address", a.ipv4Address);
    io.text("subnetMask", a.subnetMask);
    io.text("defaultGateway", a.defaultGateway);
    io.text("authenticationMethod", s.authenticationMethod);
    io.text("encryptionType", s.encryptionType);
    io.text("keyType", s.keyType);
    io.flag("allowCckm", s.allowCckm);
    io.number("wepKeyNumber", s.wepKeyNumber);
    io.flag("wepKeyIsHex", s.wepKeyIsHex);
    io.secret("wepKey", s.wepKey);
    io.flag("pskIsHex", s.pskIsHex);
    io.secret("pskKey", s.pskKey);
    io.text("eapTlsRootCertificate", s.eapTlsRootCertificate);
    io.text("eapTlsClienttCertificate", s.eapTlsClientCertificate);
    io.text("eapTlsPrivateKey", s.eapTlsPrivateKey);
    io.text("eapTlsUsername", s.eapTlsUsername);
    io.secret("eapTlsPassword", s.eapTlsPassword);
    io.text("eapTtlsRootCertificate", s.eapTtlsRootCertificate);
    io.text("eapTtlsUsername", s.eapTtlsUsername);
    io.secret("eapTtlsPassword", s.eapTtlsPassword);
    io.text("eapTtlsAnonymousId", s.eapTtlsAnonymousId);
    io.flag("eapTtlsValidateCertificate", s.eapTtlsValidateCertificate);
    io.text("leapUsername", s.leapUsername);
    io.secret("leapPassword", s.leapPassword);
}

namespace {

// Every field as text, in the order they are written.
struct FieldCollector
{
    // The names are dropped because position identifies a field: every run visits the same list,
    // so equal indexes hold the same field.
    QStringList values;

    void text(const char *, const QString &value) { values << value; }
    void flag(const char *, bool value) { values << flagText(value); }
    void number(const char *, int value) { values << QString::number(value); }
    void secret(const char *, const QString &value) { values << value; }
};

QStringList fieldsOf(const AddressingData &addressing, const SecurityData &security)
{
    FieldCollector collector;
    const QString none;
    // The four texts outside the two structures are passed as the same empty string, so they add
    // equal entries to every result and cannot affect a comparison.
    visitAttributes(collector, none, none, none, none, addressing, security);
    return collector.values;
}

} // namespace

bool operator==(const AddressingData &a, const AddressingData &b)
{
    // Both sides get a default SecurityData, whose entries match, so only the addressing fields
    // can make the lists differ. The security comparison below does the same with the roles
    // swapped.
    return fieldsOf(a, SecurityData()) == fieldsOf(b, SecurityData());
}

bool operator!=(const AddressingData &a, const AddressingData &b)
{
    return !(a == b);
}

bool operator==(const SecurityData &a, const SecurityData &b)
{
    return fieldsOf(AddressingData(), a) == fieldsOf(AddressingData(), b);
}

bool operator!=(const SecurityData &a, const SecurityData &b)
{
    return !(a == b);
}

Network::Network(QObject *parent) : QObject(parent) {}

// The copy has no parent, so its owner must delete it, and signal connections do not carry over.
// The foreign secrets go along because without them the copy would protect the unreadable text as
// if it were a password.
Network::Network(const Network &other)
    : QObject(nullptr), m_name(other.m_name), m_ssid(other.m_ssid),
      m_webAuthName(other.m_webAuthName), m_webAuthPassword(other.m_webAuthPassword),
      m_addressing(other.m_addressing), m_security(other.m_security),
      m_foreignSecrets(other.m_foreignSecrets)
{
}

template <typename T>
void Network::assign(T &field, const T &value)
{
    // For addressing and security this uses the field-by-field operators above. Setting an equal
    // value emits nothing, so a listener that writes the same value back does not start a loop.
    if (field == value)
        return;
    // Stored before the signal, so that slots reading the field get the new value.
    field = value;
    emit changed();
}

void Network::setName(const QString &name) { assign(m_name, name); }
void Network::setSsid(const QString &ssid) { assign(m_ssid, ssid); }
void Network::setWebAuthName(const QString &name) { assign(m_webAuthName, name); }
void Network::setWebAuthPassword(const QString &password) { assign(m_webAuthPassword, password); }
void Network::setAddressing(const AddressingData &addressing) { assign(m_addressing, addressing); }
void Network::setSecurity(const SecurityData &security) { assign(m_security, security); }

void Network::save(QDomElement &element) const
{
    AttributeWriter writer{element, m_foreignSecrets, {}};
    visitAttributes(writer, m_name, m_ssid, m_webAuthName, m_webAuthPassword, m_addressing,
                    m_security);
    // Checked once all attributes are written, so one failing secret does not keep the other
    // fields from being saved. The message names attributes, never their values.
    if (!writer.unprotected.isEmpty())
        Error() << "The secrets of network profile \"" << m_name
                << "\" could not be protected and were not saved ("
                << writer.unprotected.join(QStringLiteral(", ")) << ").";
}

// Overwrites every field directly, without emitting changed(), and resets those whose attribute is
// missing. The foreign secrets of an earlier call are dropped first; a leftover entry would be
// named in the warning again and could still match in save.
void Network::parse(QDomElement &element, const QString &version)
{
    Q_UNUSED(version)
    m_foreignSecrets.clear();
    AttributeReader reader{element, m_foreignSecrets};
    visitAttributes(reader, m_name, m_ssid, m_webAuthName, m_webAuthPassword, m_addressing,
                    m_security);
    if (!m_foreignSecrets.isEmpty()) {
        QStringList names = m_foreignSecrets.keys();
        // QHash returns its keys in no fixed order; sorting keeps the warning the same from one
        // load to the next.
        names.sort();
        Warning() << "Network profile \"" << m_name << "\" holds secrets ("
                  << names.join(QStringLiteral(", "))
                  << ") protected for another user or computer; they cannot be used here "
                     "and are kept unchanged in the project file.";
    }
}
