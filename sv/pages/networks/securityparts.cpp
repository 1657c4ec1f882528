/*
 * Keeps the parts of the security editor in step with the chosen method, encryption type and key
 * type. The texts arrive one at a time through slots: the two list boxes refill from
 * SecurityOptions, while the stacked widget, the roaming box and the key field store them and
 * derive page, visibility or length limit. Between two signals the stored values may be a mix of
 * old and new, so these slots recompute each time and the last one settles the result.
 */
#include "securityparts.h"

#include "document/securityoptions.h"

static bool isOpenOrShared(const QString &method)
{
    return method == QLatin1String("Open") || method == QLatin1String("Shared");
}

// A method that is no known one offers what LEAP offers.
static QStringList encryptionTypesFor(const QString &method)
{
    const QStringList types = SecurityOptions::encryptionTypes(method);
    return types.isEmpty() ? SecurityOptions::encryptionTypes(QStringLiteral("LEAP")) : types;
}

static QStringList keyTypesFor(const QString &method)
{
    // For these two an empty list is the answer; without this test an empty lookup would turn into
    // LEAP's key types.
    if (isOpenOrShared(method))
        return {};
    const QStringList types = SecurityOptions::keyTypes(method);
    return types.isEmpty() ? SecurityOptions::keyTypes(QStringLiteral("LEAP")) : types;
}

AuthenticationMethodComboBox::AuthenticationMethodComboBox(QWidget *parent) : QComboBox(parent) {}

EncryptionTypeComboBox::EncryptionTypeComboBox(QWidget *parent) : QComboBox(parent)
{
    addItems(encryptionTypesFor(QStringLiteral("Open")));
}

void EncryptionTypeComboBox::authenticationMethodChanged(const QString &method)
{
    // Clearing drops the selection and addItems() then selects the first entry, so a change is
    // signalled even if the text ends up the same.
    clear();
    addItems(encryptionTypesFor(method));
}

void TypeComboBox::authenticationMethodChanged(const QString &method)
{
    clear();
    addItems(keyTypesFor(method));
}

CredentialStackedWidget::Page CredentialStackedWidget::pageFor(const QString &method, const QString &encryption,
                                                               const QString &type)
{
    if (encryption == QLatin1String("None"))
        return NoCredentials;
    // WEP outranks the key type except for DWEP and LEAP: Open with WEP40 gives WepKey, but LEAP
    // with WEP40 and key type LEAP goes on to LeapEapFast.
    const bool wep = encryption == QLatin1String("WEP40") || encryption == QLatin1String("WEP104");
    if (wep && method != QLatin1String("DWEP") && method != QLatin1String("LEAP"))
        return WepKey;
    if (type == QLatin1String("PSK"))
        return SharedKey;
    if (type == QLatin1String("EAP-TLS"))
        return EapTls;
    if (type == QLatin1String("EAP-TTLS") || type == QLatin1String("PEAP-MSCHAPv2"))
        return EapTtlsPeap;
    if (type == QLatin1String("LEAP") || type == QLatin1String("EAP-FAST"))
        return LeapEapFast;
    return NoCredentials;
}

void CredentialStackedWidget::authenticationMethodChanged(const QString &method)
{
    m_method = method;
    choosePage();
}

void CredentialStackedWidget::encryptionTypeChanged(const QString &encryption)
{
    m_encryption = encryption;
    choosePage();
}

void CredentialStackedWidget::typeChanged(const QString &type)
{
    m_type = type;
    choosePage();
}

void CredentialStackedWidget::choosePage()
{
    // The enum values serve as indexes, so the pages must be added in the enum's order.
    setCurrentIndex(pageFor(m_method, m_encryption, m_type));
}

AllowCckmCheckBox::AllowCckmCheckBox(QWidget *parent)
    : QCheckBox(QStringLiteral("Allow fast roaming (CCKM)"), parent)
{
    setObjectName(QStringLiteral("allowCckmCheckBox"));
    hide();
}

void AllowCckmCheckBox::authenticationMethodChanged(const QString &method)
{
    m_method = method;
    updateVisibility();
}

void AllowCckmCheckBox::typeChanged(const QString &type)
{
    m_type = type;
    updateVisibility();
}

void AllowCckmCheckBox::updateVisibility()
{
    static const QStringList roamingTypes = {QStringLiteral("PEAP-MSCHAPv2"), QStringLiteral("EAP-TLS"),
                                             QStringLiteral("LEAP"), QStringLiteral("EAP-FAST")};
    const bool wpa = m_method == QLatin1String("WPA") || m_method == QLatin1String("WPA2");
    setVisible(wpa && roamingTypes.contains(m_type));
}

KeyLineEdit::KeyLineEdit(QWidget *parent) : QLineEdit(parent)
{
    setEchoMode(QLineEdit::Password);
    // Deleting from an over-long key lowers the limit with it.
    connect(this, &QLineEdit::textEdited, this, &KeyLineEdit::applyLimit);
    applyLimit();
}

// Encryption types other than the two WEP ones, also the empty one at the start, get the last
// pair.
int KeyLineEdit::keyLimit() const
{
    if (m_encryption == QLatin1String("WEP40"))
        return m_asciiEnabled ? 10 : 20;
    if (m_encryption == QLatin1String("WEP104"))
        return m_asciiEnabled ? 26 : 52;
    return m_asciiEnabled ? 63 : 126;
}

void KeyLineEdit::setKey(const QString &key)
{
    // QLineEdit cuts text at its maximum length, so the limit is raised first: a 30-character key
    // under WEP40 in ASCII mode gets max(10, 30) = 30.
    setMaxLength(qMax(keyLimit(), key.size()));
    setText(key);
}

void KeyLineEdit::encryptionTypeChanged(const QString &encryption)
{
    m_encryption = encryption;
    applyLimit();
}

void KeyLineEdit::asciiKeyEnableChanged(bool enabled)
{
    m_asciiEnabled = enabled;
    applyLimit();
}

void KeyLineEdit::applyLimit()
{
    // A lower maximum would cut the present text, so its length is the floor: 30 characters under
    // a limit of 10 allow 30, and 25 once five are deleted.
    setMaxLength(qMax(keyLimit(), text().size()));
}

EapTtlsPeapMschapv2ValidateServerCertificateCheckBox::EapTtlsPeapMschapv2ValidateServerCertificateCheckBox(
    QWidget *parent)
    : QCheckBox(QStringLiteral("Validate Server Certificate"), parent)
{
    setObjectName(QStringLiteral("eapTtlsPeapMschapv2ValidateServerCertificateCheckBox"));
    setChecked(true);
}

void EapTtlsPeapMschapv2ValidateServerCertificateCheckBox::typeChanged(const QString &type)
{
    // Other types leave the visibility alone; pageFor() picks the page for EAP-TTLS and PEAP with
    // just these two.
    if (type == QLatin1String("EAP-TTLS"))
        hide();
    else if (type == QLatin1String("PEAP-MSCHAPv2"))
        show();
}
