/*
 * Builds the security form of a network profile and copies a SecurityData into and out of its
 * fields. The constructor creates the pages, then wires the boxes: a new entry goes out as one of
 * the widget's own signals, which refill the dependent boxes, switch the credential page and
 * adjust the key limits. No pointers to the fields are kept; child() finds them by object name, so
 * the names given at creation tie the page builders to security(), setSecurity() and the browse
 * slots.
 */
#include "securitywidget.h"

#include "document/securityoptions.h"
#include "pagekit/filedialogs.h"
#include "securityparts.h"

#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

namespace {

const int credentialLength = 256;

// Puts the label in column 0 and the field in column 1, which leaves column 2 to a browse button.
// The object name is the key for later lookups and must be unique within the widget, as
// findChild() returns a single match.
QLineEdit *addLineEdit(QGridLayout *grid, int row, const char *label, const char *name, QWidget *parent)
{
    auto *field = new QLineEdit(parent);
    field->setObjectName(QLatin1String(name));
    grid->addWidget(new QLabel(QLatin1String(label), parent), row, 0);
    grid->addWidget(field, row, 1);
    return field;
}

QLineEdit *addCredential(QGridLayout *grid, int row, const char *label, const char *name, QWidget *parent,
                         bool secret)
{
    QLineEdit *field = addLineEdit(grid, row, label, name, parent);
    // The limit also holds for setText(): QLineEdit cuts a longer value to 256 characters.
    field->setMaxLength(credentialLength);
    if (secret)
        field->setEchoMode(QLineEdit::Password);
    return field;
}

QPushButton *browseButton(QWidget *parent)
{
    auto *button = new QPushButton(QStringLiteral("..."), parent);
    button->setMaximumWidth(30);
    return button;
}

// Passes a combo box's current entry on as the text of a signal.
template <typename Signal>
void passOn(QComboBox *box, SecurityWidget *widget, Signal signal)
{
    // The widget is the context object, so the connection ends with it. An emptied box reports
    // index -1, for which itemText() is empty, so listeners get an empty text and not the old
    // entry.
    QObject::connect(box, QOverload<int>::of(&QComboBox::currentIndexChanged), widget,
                     [box, widget, signal](int index) { emit(widget->*signal)(box->itemText(index)); });
}

void selectText(QComboBox *box, const QString &text)
{
    // A text the box doesn't have gives -1, which clears the selection; currentText() then reads
    // back empty.
    box->setCurrentIndex(box->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive));
}

} // namespace

SecurityWidget::SecurityWidget(QWidget *parent) : QWidget(parent)
{
    auto *outer = new QGridLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *group = new QGroupBox(QStringLiteral("Security"), this);
    outer->addWidget(group);
    auto *grid = new QGridLayout(group);

    auto *method = new AuthenticationMethodComboBox(group);
    method->setObjectName(QStringLiteral("authenticationMethodComboBox"));
    auto *encryption = new EncryptionTypeComboBox(group);
    encryption->setObjectName(QStringLiteral("encryptionTypeComboBox"));
    auto *type = new TypeComboBox(group);
    type->setObjectName(QStringLiteral("typeComboBox"));
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Authentication method:"), method);
    form->addRow(QStringLiteral("Encryption type:"), encryption);
    form->addRow(QStringLiteral("Key type:"), type);
    grid->addLayout(form, 0, 0);

    auto *pages = new CredentialStackedWidget(group);
    pages->setObjectName(QStringLiteral("credentialStackedWidget"));
    // Added in the order of CredentialStackedWidget::Page, whose values are used as indexes: this
    // blank page is NoCredentials, index 0, and the last is LeapEapFast, index 5. The stack takes
    // ownership of the pages, which are created without a parent.
    pages->addWidget(new QWidget(pages));
    pages->addWidget(createWepKeyPage());
    pages->addWidget(createSharedKeyPage());
    pages->addWidget(createEapTlsPage());
    pages->addWidget(createEapTtlsPeapPage());
    pages->addWidget(createLeapEapFastPage());
    grid->addWidget(pages, 1, 0);
    auto *cckm = new AllowCckmCheckBox(group);
    grid->addWidget(cckm, 2, 0);

    // findChild() searches the tree below this widget, so these lookups work only once the pages
    // have joined the stack.
    auto *wepKey = child<KeyLineEdit>("wepKeyLineEdit");
    auto *pskKey = child<KeyLineEdit>("pskSharedKeyLineEdit");
    auto *validate = child<EapTtlsPeapMschapv2ValidateServerCertificateCheckBox>(
        "eapTtlsPeapMschapv2ValidateServerCertificateCheckBox");
    passOn(method, this, &SecurityWidget::authenticationMethodChanged);
    passOn(encryption, this, &SecurityWidget::encryptionTypeChanged);
    passOn(type, this, &SecurityWidget::typeChanged);
    // Slots run in the order of connection. The encryption and type boxes come first and refill,
    // sending their own signals on the way; the stack and the roaming box hear of the method after
    // that. On a change from Open to WPA2 the stack first judges the new types with Open still
    // stored, then gets WPA2 and chooses again with all three values current.
    connect(this, &SecurityWidget::authenticationMethodChanged, encryption,
            &EncryptionTypeComboBox::authenticationMethodChanged);
    connect(this, &SecurityWidget::authenticationMethodChanged, type, &TypeComboBox::authenticationMethodChanged);
    connect(this, &SecurityWidget::authenticationMethodChanged, pages,
            &CredentialStackedWidget::authenticationMethodChanged);
    connect(this, &SecurityWidget::authenticationMethodChanged, cckm, &AllowCckmCheckBox::authenticationMethodChanged);
    connect(this, &SecurityWidget::encryptionTypeChanged, pages, &CredentialStackedWidget::encryptionTypeChanged);
    connect(this, &SecurityWidget::encryptionTypeChanged, wepKey, &KeyLineEdit::encryptionTypeChanged);
    connect(this, &SecurityWidget::encryptionTypeChanged, pskKey, &KeyLineEdit::encryptionTypeChanged);
    connect(this, &SecurityWidget::typeChanged, pages, &CredentialStackedWidget::typeChanged);
    connect(this, &SecurityWidget::typeChanged, validate,
            &EapTtlsPeapMschapv2ValidateServerCertificateCheckBox::typeChanged);
    connect(this, &SecurityWidget::typeChanged, cckm, &AllowCckmCheckBox::typeChanged);
    connect(this, &SecurityWidget::wepAsciiKeyEnableChanged, wepKey, &KeyLineEdit::asciiKeyEnableChanged);
    connect(this, &SecurityWidget::pskAsciiSharedKeyEnableChanged, pskKey, &KeyLineEdit::asciiKeyEnableChanged);

    // Filled last, so that everything follows the first method.
    method->addItems(SecurityOptions::authenticationMethods());
}

QWidget *SecurityWidget::createWepKeyPage()
{
    auto *page = new QGroupBox(QStringLiteral("Key"));
    auto *grid = new QGridLayout(page);
    grid->addWidget(new QLabel(QStringLiteral("Send as Key number:"), page), 0, 0);
    auto *number = new QSpinBox(page);
    number->setObjectName(QStringLiteral("wepSendAsKeyNumberSpinBox"));
    // QSpinBox clamps to its range, so a stored 0 is shown, and read back, as 1.
    number->setRange(1, 4);
    grid->addWidget(number, 0, 1);
    addKeyFields(grid, 1, {"wepAsciiKeyRadioButton", "wepHexKeyRadioButton", "wepKeyLineEdit"},
                 &SecurityWidget::wepAsciiKeyEnableChanged);
    // addKeyFields() fills rows 1 and 2; the empty row 3 takes the spare height and keeps the
    // fields at the top.
    grid->setRowStretch(3, 1);
    return page;
}

QWidget *SecurityWidget::createSharedKeyPage()
{
    auto *page = new QGroupBox(QStringLiteral("Shared Key"));
    auto *grid = new QGridLayout(page);
    addKeyFields(grid, 0, {"pskAsciiSharedKeyRadioButton", "pskHexSharedKeyRadioButton", "pskSharedKeyLineEdit"},
                 &SecurityWidget::pskAsciiSharedKeyEnableChanged);
    grid->setRowStretch(2, 1);
    return page;
}

void SecurityWidget::addKeyFields(QGridLayout *grid, int row, const KeyFieldNames &names,
                                  void (SecurityWidget::*asciiChanged)(bool))
{
    // The grid must already be installed on its page: both buttons get that page as parent, which
    // makes them exclude each other.
    QWidget *page = grid->parentWidget();
    auto *ascii = new QRadioButton(QStringLiteral("ASCII"), page);
    ascii->setObjectName(QLatin1String(names.ascii));
    ascii->setChecked(true);
    // One connection is enough, as picking hexadecimal unticks this button and sends false. The
    // tick above comes before the connection and sends nothing, which fits a KeyLineEdit that
    // starts in ASCII mode.
    connect(ascii, &QRadioButton::toggled, this, asciiChanged);
    auto *hex = new QRadioButton(QStringLiteral("Hexadecimal"), page);
    hex->setObjectName(QLatin1String(names.hex));
    grid->addWidget(ascii, row, 0);
    grid->addWidget(hex, row, 1);
    auto *key = new KeyLineEdit(page);
    key->setObjectName(QLatin1String(names.key));
    grid->addWidget(key, row + 1, 0, 1, 2);
}

QWidget *SecurityWidget::createEapTlsPage()
{
    auto *page = new QGroupBox(QStringLiteral("Credentials"));
    auto *grid = new QGridLayout(page);
    // One row per file: the label, the object name of the field and the slot of its browse button.
    // The slot names the field again, so the two names must agree.
    const struct
    {
        const char *label;
        const char *name;
        void (SecurityWidget::*browse)();
    } files[] = {
        {"Root certificate:", "eapTlsRootCertificateLineEdit", &SecurityWidget::eapTlsRootCertificateBrowseButtonClicked},
        {"Client certificate:", "eapTlsClientCertificateLineEdit",
         &SecurityWidget::eapTlsClientCertificateBrowseButtonClicked},
        {"Private key:", "eapTlsPrivateKeyLineEdit", &SecurityWidget::eapTlsPrivateKeyBrowseButtonClicked},
    };
    int row = 0;
    for (const auto &file : files) {
        addLineEdit(grid, row, file.label, file.name, page);
        QPushButton *browse = browseButton(page);
        connect(browse, &QPushButton::clicked, this, file.browse);
        grid->addWidget(browse, row++, 2);
    }
    // A grid of its own, so that the password label doesn't set the column widths of the file
    // rows; it goes into row 3, below rows 0 to 2.
    auto *user = new QGridLayout;
    addCredential(user, 0, "User:", "eapTlsUserLineEdit", page, false);
    addCredential(user, 1, "Client certificate\nimport password:", "eapTlsClientCertificateImportPasswordLineEdit",
                  page, true);
    grid->addLayout(user, 3, 0, 1, 3);
    grid->setRowStretch(4, 1);
    return page;
}

QWidget *SecurityWidget::createEapTtlsPeapPage()
{
    auto *page = new QGroupBox(QStringLiteral("Credentials"));
    auto *grid = new QGridLayout(page);
    addLineEdit(grid, 0, "Root certificate:", "eapTtlsPeapMschapv2RootCertificateLineEdit", page);
    QPushButton *browse = browseButton(page);
    connect(browse, &QPushButton::clicked, this, &SecurityWidget::eapTtlsPeapMschapv2RootCertificateBrowseButtonClicked);
    grid->addWidget(browse, 0, 2);
    // Sets its object name in its own constructor, which is how the lookups find it. For EAP-TTLS
    // it hides and row 1 stays empty.
    grid->addWidget(new EapTtlsPeapMschapv2ValidateServerCertificateCheckBox(page), 1, 0, 1, 3);
    auto *user = new QGridLayout;
    addCredential(user, 0, "User:", "eapTtlsPeapMschapv2UserLineEdit", page, false);
    addCredential(user, 1, "Password:", "eapTtlsPeapMschapv2PasswordLineEdit", page, true);
    grid->addLayout(user, 2, 0, 1, 3);
    auto *anonymous = new QGridLayout;
    addCredential(anonymous, 0, "Anonymous ID:", "eapTtlsPeapMschapv2AnonymousIdLineEdit", page, false);
    anonymous->setColumnStretch(0, 1);
    anonymous->setColumnStretch(1, 1);
    grid->addLayout(anonymous, 3, 0, 1, 3);
    grid->setRowStretch(4, 1);
    return page;
}

// Serves both LEAP and EAP-FAST, which therefore share one user name and password.
QWidget *SecurityWidget::createLeapEapFastPage()
{
    auto *page = new QGroupBox(QStringLiteral("Credentials"));
    auto *grid = new QGridLayout(page);
    addCredential(grid, 0, "User:", "leapEapFastUserLineEdit", page, false);
    addCredential(grid, 1, "Password:", "leapEapFastPasswordLineEdit", page, true);
    grid->setRowStretch(2, 1);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    return page;
}

// The name must belong to an existing line edit, as the result of the lookup is used directly.
// KeyLineEdit fields are found too, being a subclass; masked fields return their real characters.
QString SecurityWidget::text(const char *objectName) const
{
    return child<QLineEdit>(objectName)->text();
}

void SecurityWidget::setText(const char *objectName, const QString &text)
{
    child<QLineEdit>(objectName)->setText(text);
}

// Collects the fields as they stand, without judging the combination. Where the method has no key
// types, as with Open, keyType comes out empty.
SecurityData SecurityWidget::security() const
{
    SecurityData s;
    s.authenticationMethod = child<QComboBox>("authenticationMethodComboBox")->currentText();
    s.encryptionType = child<QComboBox>("encryptionTypeComboBox")->currentText();
    s.keyType = child<QComboBox>("typeComboBox")->currentText();
    s.allowCckm = child<QCheckBox>("allowCckmCheckBox")->isChecked();
    s.wepKeyNumber = child<QSpinBox>("wepSendAsKeyNumberSpinBox")->value();
    s.wepKeyIsHex = child<QRadioButton>("wepHexKeyRadioButton")->isChecked();
    s.wepKey = text("wepKeyLineEdit");
    s.pskIsHex = child<QRadioButton>("pskHexSharedKeyRadioButton")->isChecked();
    s.pskKey = text("pskSharedKeyLineEdit");
    s.eapTlsRootCertificate = text("eapTlsRootCertificateLineEdit");
    s.eapTlsClientCertificate = text("eapTlsClientCertificateLineEdit");
    s.eapTlsPrivateKey = text("eapTlsPrivateKeyLineEdit");
    s.eapTlsUsername = text("eapTlsUserLineEdit");
    s.eapTlsPassword = text("eapTlsClientCertificateImportPasswordLineEdit");
    s.eapTtlsRootCertificate = text("eapTtlsPeapMschapv2RootCertificateLineEdit");
    s.eapTtlsUsername = text("eapTtlsPeapMschapv2UserLineEdit");
    s.eapTtlsPassword = text("eapTtlsPeapMschapv2PasswordLineEdit");
    s.eapTtlsAnonymousId = text("eapTtlsPeapMschapv2AnonymousIdLineEdit");
    s.eapTtlsValidateCertificate =
        child<QCheckBox>("eapTtlsPeapMschapv2ValidateServerCertificateCheckBox")->isChecked();
    s.leapUsername = text("leapEapFastUserLineEdit");
    s.leapPassword = text("leapEapFastPasswordLineEdit");
    return s;
}

// Sets each field that security() reads. A new member of SecurityData needs a line in both, or it
// is lost on its way through the form.
void SecurityWidget::setSecurity(const SecurityData &s)
{
    // The method first: choosing it refills the other two boxes.
    selectText(child<QComboBox>("authenticationMethodComboBox"), s.authenticationMethod);
    // This and the key type must be among the entries of the new method; another text leaves the
    // box without a selection.
    selectText(child<QComboBox>("encryptionTypeComboBox"), s.encryptionType);
    selectText(child<QComboBox>("typeComboBox"), s.keyType);
    child<QCheckBox>("allowCckmCheckBox")->setChecked(s.allowCckm);
    child<QSpinBox>("wepSendAsKeyNumberSpinBox")->setValue(s.wepKeyNumber);
    // An exclusive button can't be unticked by itself, so the wanted one is ticked. A switch is
    // signalled and moves the key field's limit.
    child<QRadioButton>(s.wepKeyIsHex ? "wepHexKeyRadioButton" : "wepAsciiKeyRadioButton")->setChecked(true);
    // setKey() raises the limit where needed: under WEP40 with hexadecimal keys, a 40-character
    // key gets max(20, 40) = 40 and stays whole.
    child<KeyLineEdit>("wepKeyLineEdit")->setKey(s.wepKey);
    child<QRadioButton>(s.pskIsHex ? "pskHexSharedKeyRadioButton" : "pskAsciiSharedKeyRadioButton")->setChecked(true);
    child<KeyLineEdit>("pskSharedKeyLineEdit")->setKey(s.pskKey);
    setText("eapTlsRootCertificateLineEdit", s.eapTlsRootCertificate);
    setText("eapTlsClientCertificateLineEdit", s.eapTlsClientCertificate);
    setText("eapTlsPrivateKeyLineEdit", s.eapTlsPrivateKey);
    setText("eapTlsUserLineEdit", s.eapTlsUsername);
    setText("eapTlsClientCertificateImportPasswordLineEdit", s.eapTlsPassword);
    setText("eapTtlsPeapMschapv2RootCertificateLineEdit", s.eapTtlsRootCertificate);
    setText("eapTtlsPeapMschapv2UserLineEdit", s.eapTtlsUsername);
    setText("eapTtlsPeapMschapv2PasswordLineEdit", s.eapTtlsPassword);
    setText("eapTtlsPeapMschapv2AnonymousIdLineEdit", s.eapTtlsAnonymousId);
    child<QCheckBox>("eapTtlsPeapMschapv2ValidateServerCertificateCheckBox")->setChecked(s.eapTtlsValidateCertificate);
    setText("leapEapFastUserLineEdit", s.leapUsername);
    setText("leapEapFastPasswordLineEdit", s.leapPassword);
}

// Lets the user pick a file and writes its path into the named field; a cancelled choice leaves
// the field and the remembered folder as they were.
void SecurityWidget::browseCertificate(const char *fieldName, bool pemOnly)
{
    const QString pem = tr("Privacy Enhanced Mail format (*.pem)");
    // Each ";;" starts another entry in the dialog's filter list, with PEM staying first.
    const QString all = pem + tr(";;Distinguish Encoding Rule format (*.cer)"
                                 ";;Distinguish Encoding Rule format (*.der)"
                                 ";;Personal Information Exchange PKCS12 format (*.pfx)"
                                 ";;Personal Information Exchange PKCS12 format (*.p12)");
    // One key for all four browse buttons, so they share the remembered folder.
    const QString key = QStringLiteral("SecurityWidget/certificatePath");
    const QString chosen = askOpenFileName(this, tr("Choose a Certificate file"),
                                           rememberedFolder(key, documentsFolder()), pemOnly ? pem : all);
    if (chosen.isEmpty())
        return;
    rememberFolder(key, chosen);
    setText(fieldName, chosen);
}

// Offers PEM only; the chosen path is entered without opening the file here.
void SecurityWidget::eapTlsRootCertificateBrowseButtonClicked()
{
    browseCertificate("eapTlsRootCertificateLineEdit", true);
}

void SecurityWidget::eapTlsClientCertificateBrowseButtonClicked()
{
    browseCertificate("eapTlsClientCertificateLineEdit", false);
}

// Passing false offers DER and PKCS12 files beside PEM, as for the client certificate.
void SecurityWidget::eapTlsPrivateKeyBrowseButtonClicked()
{
    browseCertificate("eapTlsPrivateKeyLineEdit", false);
}

// Fills a field separate from the EAP-TLS root certificate, so the two pages can hold different
// paths.
void SecurityWidget::eapTtlsPeapMschapv2RootCertificateBrowseButtonClicked()
{
    browseCertificate("eapTtlsPeapMschapv2RootCertificateLineEdit", true);
}
