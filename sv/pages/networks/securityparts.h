#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QStackedWidget>

// The parts of the security editor that follow the chosen authentication method,
// encryption type and key type.

class AuthenticationMethodComboBox : public QComboBox
{
public:
    explicit AuthenticationMethodComboBox(QWidget *parent = nullptr);
};

// The encryption types the method admits.
class EncryptionTypeComboBox : public QComboBox
{
    Q_OBJECT
public:
    explicit EncryptionTypeComboBox(QWidget *parent = nullptr);

public slots:
    void authenticationMethodChanged(const QString &method);
};

// The key types the method admits; none for "Open" and "Shared".
class TypeComboBox : public QComboBox
{
    Q_OBJECT
public:
    using QComboBox::QComboBox;

public slots:
    void authenticationMethodChanged(const QString &method);
};

// Shows the credential page that fits the combination.
class CredentialStackedWidget : public QStackedWidget
{
    Q_OBJECT
public:
    enum Page { NoCredentials, WepKey, SharedKey, EapTls, EapTtlsPeap, LeapEapFast };

    using QStackedWidget::QStackedWidget;
    static Page pageFor(const QString &method, const QString &encryption, const QString &type);

public slots:
    void authenticationMethodChanged(const QString &method);
    void encryptionTypeChanged(const QString &encryption);
    void typeChanged(const QString &type);

private:
    void choosePage();

    QString m_method;
    QString m_encryption;
    QString m_type;
};

// Fast roaming, offered only for WPA and WPA2 with an EAP key type that supports it.
// Its state is kept while it is hidden.
class AllowCckmCheckBox : public QCheckBox
{
    Q_OBJECT
public:
    explicit AllowCckmCheckBox(QWidget *parent = nullptr);

public slots:
    void authenticationMethodChanged(const QString &method);
    void typeChanged(const QString &type);

private:
    void updateVisibility();

    QString m_method;
    QString m_type;
};

// A masked key field whose typing limit follows the encryption type and the
// ASCII/hexadecimal choice. A longer key that was loaded is shown and kept whole;
// the limit only stops it from growing.
class KeyLineEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit KeyLineEdit(QWidget *parent = nullptr);

    // How many characters may be typed.
    int keyLimit() const;
    void setKey(const QString &key);

public slots:
    void encryptionTypeChanged(const QString &encryption);
    void asciiKeyEnableChanged(bool enabled);

private:
    void applyLimit();

    QString m_encryption;
    bool m_asciiEnabled = true;
};

// Shown for PEAP-MSCHAPv2, hidden for EAP-TTLS.
class EapTtlsPeapMschapv2ValidateServerCertificateCheckBox : public QCheckBox
{
    Q_OBJECT
public:
    explicit EapTtlsPeapMschapv2ValidateServerCertificateCheckBox(QWidget *parent = nullptr);

public slots:
    void typeChanged(const QString &type);
};
