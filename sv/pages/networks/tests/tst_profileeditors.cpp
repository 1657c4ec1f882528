// The addressing and security editors of a network profile: what is loaded reads back
// unchanged, for every method, encryption and key type; the credential page, lists
// and key limits follow the choices; keys and passwords are masked.
#include "pages/networks/addressingwidget.h"
#include "pages/networks/securityparts.h"
#include "pages/networks/securitywidget.h"
#include "testcontroller.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>

// Lets a page be stored in a QVariant, which a test data column needs. The macro specialises a
// template of Qt's and so has to stand outside any namespace.
Q_DECLARE_METATYPE(CredentialStackedWidget::Page)

namespace {

// The fields of a security record as name/text pairs, so that a difference names
// the field.
QStringList fieldsOf(const SecurityData &s)
{
    // Turns a flag into "1" or "0". The list below is the only thing the round-trip test compares,
    // so a field added to SecurityData goes unchecked until it is listed here, and it should get a
    // value in filled() too.
    auto flag = [](bool value) { return QString::number(value); };
    return {"authenticationMethod=" + s.authenticationMethod,
            "encryptionType=" + s.encryptionType,
            "keyType=" + s.keyType,
            "allowCckm=" + flag(s.allowCckm),
            "wepKeyNumber=" + QString::number(s.wepKeyNumber),
            "wepKeyIsHex=" + flag(s.wepKeyIsHex),
            "wepKey=" + s.wepKey,
            "pskIsHex=" + flag(s.pskIsHex),
            "pskKey=" + s.pskKey,
            "eapTlsRootCertificate=" + s.eapTlsRootCertificate,
            "eapTlsClientCertificate=" + s.eapTlsClientCertificate,
            "eapTlsPrivateKey=" + s.eapTlsPrivateKey,
            "eapTlsUsername=" + s.eapTlsUsername,
            "eapTlsPassword=" + s.eapTlsPassword,
            "eapTtlsRootCertificate=" + s.eapTtlsRootCertificate,
            "eapTtlsUsername=" + s.eapTtlsUsername,
            "eapTtlsPassword=" + s.eapTtlsPassword,
            "eapTtlsAnonymousId=" + s.eapTtlsAnonymousId,
            "eapTtlsValidateCertificate=" + flag(s.eapTtlsValidateCertificate),
            "leapUsername=" + s.leapUsername,
            "leapPassword=" + s.leapPassword};
}

// Sets the three choices and leaves the keys and credentials as SecurityData has them. The key
// number is set to 1 because the editor knows only 1 to 4: a record with 0 would read back as 1
// and fail the comparison.
SecurityData record(const char *method, const char *encryption, const char *type)
{
    SecurityData s;
    s.authenticationMethod = QLatin1String(method);
    s.encryptionType = QLatin1String(encryption);
    s.keyType = QLatin1String(type);
    s.wepKeyNumber = 1;
    s.eapTtlsValidateCertificate = true;
    return s;
}

// Every text of every page filled, also of the pages the combination does not show.
SecurityData filled(SecurityData s)
{
    // Works on its own copy and leaves the method, encryption and key type as they came. The key
    // number 3 and the validation flag false differ from what record() sets, so a widget that
    // ignored them would be noticed.
    s.allowCckm = true;
    s.wepKeyNumber = 3;
    s.wepKeyIsHex = true;
    s.wepKey = "0123456789";
    // Set opposite to wepKeyIsHex, so that mixing up the format choices of the two keys would show
    // in the comparison.
    s.pskIsHex = false;
    s.pskKey = "correct horse battery staple";
    s.eapTlsRootCertificate = "/certs/root.pem";
    s.eapTlsClientCertificate = "/certs/client.p12";
    s.eapTlsPrivateKey = "/certs/client.key";
    s.eapTlsUsername = "ward7";
    s.eapTlsPassword = "import-secret";
    s.eapTtlsRootCertificate = "/certs/ttls root.pem";
    s.eapTtlsUsername = "nurse";
    // Letters outside ASCII have to survive the trip through the field as well.
    s.eapTtlsPassword = "p\u00e4ss w\u00f6rd";
    s.eapTtlsAnonymousId = "anonymous@clinic";
    s.eapTtlsValidateCertificate = false;
    s.leapUsername = "leapuser";
    s.leapPassword = "leap-secret";
    return s;
}

QStringList itemsOf(QComboBox *box)
{
    QStringList items;
    for (int i = 0; i < box->count(); ++i)
        items << box->itemText(i);
    return items;
}

// Chooses an entry as the engineer would.
void choose(SecurityWidget &widget, const char *box, const QString &text)
{
    // An entry that is not in the list gives index -1, which clears the choice. The rows with an
    // empty key type and the one with the unknown method "Radius" count on this. Otherwise the
    // index change sends the combo box's usual signals, and the widget adapts its other lists to
    // them.
    auto *combo = widget.findChild<QComboBox *>(QLatin1String(box));
    combo->setCurrentIndex(combo->findText(text));
}

// In the order in which the box offers them, since the comparison is with the whole list. WPA and
// WPA2 share it.
const QStringList wpaKeyTypes{"PSK", "EAP-TLS", "EAP-TTLS", "PEAP-MSCHAPv2", "LEAP", "EAP-FAST"};

} // namespace

// Each test builds its own widget, so the tests share no state and may run in any order. The
// editors are reached in two ways: whole records go in and out through setSecurity and security,
// or their addressing counterparts, while single controls are found by object name and operated
// like a user would.
class TestProfileEditors : public QObject
{
    Q_OBJECT

private slots:
    void securityRecordsReadBackUnchanged_data()
    {
        QTest::addColumn<SecurityData>("loaded");
        // Four characters 16 times make 64, cut to 63: exactly the limit that
        // keyFieldsLimitWhatCanBeTyped expects of an ASCII key when no WEP encryption is chosen.
        const QString passPhrase63 = QString("Zq9!").repeated(16).left(63);
        QTest::newRow("a new profile") << record("Open", "None", "");
        // No credentials are shown for this combination, and the CCKM box is hidden, yet every
        // value has to come back. What is hidden is kept, not cleared, so an engineer who switches
        // the method back and forth loses nothing.
        QTest::newRow("open, all pages filled") << filled(record("Open", "None", ""));
        // The lambda is called on the spot, which lets a row adjust a record without a named
        // variable. Those that use the long pass phrase capture it by reference; the others
        // capture nothing.
        QTest::newRow("open WEP40 ASCII") << [] {
            SecurityData s = record("Open", "WEP40", "");
            s.wepKey = "abcde";
            s.wepKeyNumber = 4;
            return s;
        }();
        QTest::newRow("shared WEP104 hex") << filled(record("Shared", "WEP104", ""));
        QTest::newRow("WPA TKIP PSK, 63 characters") << [&] {
            SecurityData s = record("WPA", "TKIP", "PSK");
            s.pskKey = passPhrase63;
            return s;
        }();
        QTest::newRow("WPA2 AES-CCMP PSK hex") << [] {
            SecurityData s = record("WPA2", "AES-CCMP", "PSK");
            s.pskIsHex = true;
            // 16 digits four times make a key of 64 hex digits, one more than the 63 characters an
            // ASCII key may have.
            s.pskKey = QString("0123456789abcdef").repeated(4);
            return s;
        }();
        QTest::newRow("WPA2 EAP-TLS CCKM") << filled(record("WPA2", "AES-CCMP", "EAP-TLS"));
        // The validation box is hidden for EAP-TTLS, but its false still has to read back.
        QTest::newRow("WPA EAP-TTLS") << filled(record("WPA", "TKIP", "EAP-TTLS"));
        QTest::newRow("WPA2 PEAP-MSCHAPv2 validating") << [] {
            SecurityData s = filled(record("WPA2", "TKIP", "PEAP-MSCHAPv2"));
            // filled() switches validation off, so this row covers the other state for PEAP, where
            // the box is shown.
            s.eapTtlsValidateCertificate = true;
            return s;
        }();
        QTest::newRow("WPA2 LEAP") << filled(record("WPA2", "AES-CCMP", "LEAP"));
        QTest::newRow("WPA EAP-FAST") << filled(record("WPA", "AES-CCMP", "EAP-FAST"));
        QTest::newRow("DWEP WEP40 EAP-TLS") << filled(record("DWEP", "WEP40", "EAP-TLS"));
        QTest::newRow("DWEP WEP104 EAP-TTLS") << filled(record("DWEP", "WEP104", "EAP-TTLS"));
        QTest::newRow("DWEP WEP40 PEAP-MSCHAPv2") << filled(record("DWEP", "WEP40", "PEAP-MSCHAPv2"));
        QTest::newRow("LEAP WEP104 LEAP") << filled(record("LEAP", "WEP104", "LEAP"));
        // The pass phrase of a WPA profile stays whole while a WEP40 field is shown,
        // and so does a key longer than its own field's limit.
        QTest::newRow("hidden pass phrase under WEP40") << [&] {
            SecurityData s = record("Open", "WEP40", "");
            s.pskKey = passPhrase63;
            // 25 characters, where the WEP40 field lets only 10 be typed in ASCII.
            s.wepKey = "a WEP key longer than ten";
            return s;
        }();
        QTest::newRow("hex key longer than WEP104 allows") << [] {
            SecurityData s = record("Shared", "WEP104", "");
            s.wepKeyIsHex = true;
            // 60 digits, where WEP104 lets only 52 be typed in hex.
            s.wepKey = QString("f").repeated(60);
            return s;
        }();
    }

    void securityRecordsReadBackUnchanged()
    {
        QFETCH(SecurityData, loaded);
        SecurityWidget widget;
        widget.setSecurity(loaded);
        QCOMPARE(fieldsOf(widget.security()), fieldsOf(loaded));
        // Loading what was read changes nothing more.
        SecurityWidget again;
        // Uses a second widget, so that nothing left over from the first load can make the result
        // look right.
        again.setSecurity(widget.security());
        QCOMPARE(fieldsOf(again.security()), fieldsOf(loaded));
    }

    void aKeyNumberOutsideOneToFourShowsTheNearest()
    {
        SecurityWidget widget;
        // The first pair spells out its type so that the plain braces after it can convert to the
        // same one. The stored 0 is raised to 1, 7 is lowered to 4, and 2 stays. One widget takes
        // all three records in turn, so a later load must also replace what an earlier one left.
        for (const auto &[stored, shown] : {std::pair{0, 1}, {7, 4}, {2, 2}}) {
            SecurityData s = record("Open", "WEP40", "");
            s.wepKeyNumber = stored;
            widget.setSecurity(s);
            QCOMPARE(widget.security().wepKeyNumber, shown);
        }
    }

    void theChoicesDecideListsPageAndBoxes_data()
    {
        // The first three columns are the choices to make, the other five what the widget must
        // show afterwards. The column names have to match the variables in QFETCH.
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("encryption");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QStringList>("encryptions");
        QTest::addColumn<QStringList>("types");
        QTest::addColumn<CredentialStackedWidget::Page>("page");
        QTest::addColumn<bool>("cckm");
        QTest::addColumn<bool>("validate");

        const QStringList openEncryptions{"None", "WEP40", "WEP104"};
        const QStringList wpaEncryptions{"TKIP", "AES-CCMP"};
        const QStringList wepEncryptions{"WEP40", "WEP104"};
        const QStringList dwepTypes{"EAP-TLS", "EAP-TTLS", "PEAP-MSCHAPv2"};
        using P = CredentialStackedWidget;
        // The last column tells whether the validation box itself is hidden, not whether its page
        // is in front. It is therefore true here as well, although the page shown has no
        // credentials; only EAP-TTLS hides the box.
        QTest::newRow("Open None") << "Open" << "None" << "" << openEncryptions << QStringList() << P::NoCredentials
                                   << false << true;
        QTest::newRow("Open WEP40") << "Open" << "WEP40" << "" << openEncryptions << QStringList() << P::WepKey
                                    << false << true;
        QTest::newRow("Shared WEP104") << "Shared" << "WEP104" << "" << openEncryptions << QStringList() << P::WepKey
                                       << false << true;
        QTest::newRow("WPA2 PSK") << "WPA2" << "AES-CCMP" << "PSK" << wpaEncryptions << wpaKeyTypes << P::SharedKey
                                  << false << true;
        // CCKM is offered for WPA and WPA2 with any key type but PSK and EAP-TTLS. PEAP-MSCHAPv2
        // and EAP-TTLS share a page, so the two boxes are what tells them apart.
        QTest::newRow("WPA2 PEAP") << "WPA2" << "TKIP" << "PEAP-MSCHAPv2" << wpaEncryptions << wpaKeyTypes
                                   << P::EapTtlsPeap << true << true;
        QTest::newRow("WPA EAP-TTLS") << "WPA" << "TKIP" << "EAP-TTLS" << wpaEncryptions << wpaKeyTypes
                                      << P::EapTtlsPeap << false << false;
        QTest::newRow("WPA EAP-TLS") << "WPA" << "TKIP" << "EAP-TLS" << wpaEncryptions << wpaKeyTypes << P::EapTls
                                     << true << true;
        QTest::newRow("WPA2 EAP-FAST") << "WPA2" << "AES-CCMP" << "EAP-FAST" << wpaEncryptions << wpaKeyTypes
                                       << P::LeapEapFast << true << true;
        QTest::newRow("WPA LEAP") << "WPA" << "TKIP" << "LEAP" << wpaEncryptions << wpaKeyTypes << P::LeapEapFast
                                  << true << true;
        // DWEP encrypts with WEP, but the page follows the key type and not the encryption: the
        // EAP-TLS fields are shown, not the WEP key. CCKM stays hidden, unlike for the same key
        // type under WPA.
        QTest::newRow("DWEP EAP-TLS") << "DWEP" << "WEP40" << "EAP-TLS" << wepEncryptions << dwepTypes << P::EapTls
                                      << false << true;
        QTest::newRow("DWEP WEP104 PEAP") << "DWEP" << "WEP104" << "PEAP-MSCHAPv2" << wepEncryptions << dwepTypes
                                          << P::EapTtlsPeap << false << true;
        QTest::newRow("LEAP") << "LEAP" << "WEP40" << "LEAP" << wepEncryptions << QStringList{"LEAP"}
                              << P::LeapEapFast << false << true;
        // A method the lists do not know is chosen as nothing and offers what LEAP does;
        // being neither DWEP nor LEAP, its WEP encryption shows the WEP key.
        QTest::newRow("unknown method") << "Radius" << "WEP40" << "LEAP" << wepEncryptions << QStringList{"LEAP"}
                                        << P::WepKey << false << true;
    }

    void theChoicesDecideListsPageAndBoxes()
    {
        QFETCH(QString, method);
        QFETCH(QString, encryption);
        QFETCH(QString, type);
        QFETCH(QStringList, encryptions);
        QFETCH(QStringList, types);
        QFETCH(CredentialStackedWidget::Page, page);
        QFETCH(bool, cckm);
        QFETCH(bool, validate);

        SecurityWidget widget;
        // The method has to come first because it decides what the other two boxes offer. "TKIP",
        // for example, is not in the list of "Open" and could not be chosen before "WPA". The
        // lists are compared before anything is chosen from them.
        choose(widget, "authenticationMethodComboBox", method);
        QCOMPARE(itemsOf(widget.findChild<QComboBox *>("encryptionTypeComboBox")), encryptions);
        QCOMPARE(itemsOf(widget.findChild<QComboBox *>("typeComboBox")), types);
        choose(widget, "encryptionTypeComboBox", encryption);
        choose(widget, "typeComboBox", type);
        QCOMPARE(widget.findChild<QStackedWidget *>()->currentIndex(), int(page));
        // isHidden() asks whether the box itself was hidden. isVisible() would be false for every
        // control here, since the widget is never shown.
        QCOMPARE(!widget.findChild<QCheckBox *>("allowCckmCheckBox")->isHidden(), cckm);
        QCOMPARE(!widget.findChild<QCheckBox *>("eapTtlsPeapMschapv2ValidateServerCertificateCheckBox")->isHidden(),
                 validate);
        const SecurityData read = widget.security();
        // With nothing chosen in the method box, the record reads back an empty method and not the
        // unknown name.
        QCOMPARE(read.authenticationMethod, method == "Radius" ? QString() : method);
        QCOMPARE(read.encryptionType, encryption);
        QCOMPARE(read.keyType, type);
    }

    void aNewRecordShowsNoCredentialsAndNoKeyType()
    {
        SecurityWidget widget;
        widget.setSecurity(SecurityData());
        QCOMPARE(widget.findChild<QStackedWidget *>()->currentIndex(), 0);
        QCOMPARE(widget.findChild<QComboBox *>("typeComboBox")->count(), 0);
        QVERIFY(widget.findChild<QCheckBox *>("allowCckmCheckBox")->isHidden());
        auto *number = widget.findChild<QSpinBox *>("wepSendAsKeyNumberSpinBox");
        // The same bounds to which aKeyNumberOutsideOneToFourShowsTheNearest sees stored numbers
        // drawn.
        QCOMPARE(number->minimum(), 1);
        QCOMPARE(number->maximum(), 4);
    }

    void keyFieldsLimitWhatCanBeTyped_data()
    {
        QTest::addColumn<QString>("encryption");
        QTest::addColumn<bool>("hex");
        QTest::addColumn<int>("limit");
        // A hex key may be twice as long as an ASCII one, as two digits make up one character: 10
        // and 20, 26 and 52, 63 and 126.
        QTest::newRow("WEP40 ASCII") << "WEP40" << false << 10;
        QTest::newRow("WEP40 hex") << "WEP40" << true << 20;
        QTest::newRow("WEP104 ASCII") << "WEP104" << false << 26;
        QTest::newRow("WEP104 hex") << "WEP104" << true << 52;
        QTest::newRow("None ASCII") << "None" << false << 63;
        QTest::newRow("None hex") << "None" << true << 126;
    }

    void keyFieldsLimitWhatCanBeTyped()
    {
        QFETCH(QString, encryption);
        QFETCH(bool, hex);
        QFETCH(int, limit);
        SecurityWidget widget;
        choose(widget, "encryptionTypeComboBox", encryption);
        widget.findChild<QRadioButton *>(hex ? "wepHexKeyRadioButton" : "wepAsciiKeyRadioButton")->setChecked(true);
        // Each key has its own choice of format, so both are set before the two fields are
        // compared with the same limit. The encryption chosen above governs the length of the
        // shared key too, not only that of the WEP key.
        widget.findChild<QRadioButton *>(hex ? "pskHexSharedKeyRadioButton" : "pskAsciiSharedKeyRadioButton")
            ->setChecked(true);
        for (const char *name : {"wepKeyLineEdit", "pskSharedKeyLineEdit"}) {
            auto *key = widget.findChild<KeyLineEdit *>(name);
            QCOMPARE(key->maxLength(), limit);
            // 130 keystrokes exceed even the largest limit of 126, so the field has to stop them
            // in every row. As "k" is not a hex digit, the hex rows also show that typing is
            // limited in length only, not in the characters accepted.
            QTest::keyClicks(key, QString("k").repeated(130));
            QCOMPARE(key->text().size(), limit);
        }
    }

    void anOverlongKeyCanBeShortenedButNotGrown()
    {
        SecurityWidget widget;
        SecurityData s = record("Open", "WEP40", "");
        // 15 characters against a limit of 10. A plain QLineEdit cuts text set by the program to
        // its maximum length; this field has to keep a loaded key whole and apply the limit to
        // typing alone.
        s.wepKey = "fifteen-chars!!";
        widget.setSecurity(s);
        auto *key = widget.findChild<KeyLineEdit *>("wepKeyLineEdit");
        key->end(false);
        QTest::keyClick(key, Qt::Key_X);
        QCOMPARE(key->text(), s.wepKey);
        // Two Backspaces take the "!!" off and leave 13 characters. That is still more than 10, so
        // the X that follows is refused like the first one. Only after clear() does the field take
        // input again, and of 20 letters it keeps 10.
        QTest::keyClick(key, Qt::Key_Backspace);
        QTest::keyClick(key, Qt::Key_Backspace);
        QTest::keyClick(key, Qt::Key_X);
        QCOMPARE(key->text(), QStringLiteral("fifteen-chars"));
        key->clear();
        QTest::keyClicks(key, QString("y").repeated(20));
        QCOMPARE(key->text().size(), 10);
    }

    void secretsAreMaskedAndCredentialsBounded()
    {
        SecurityWidget widget;
        // The field's name is the failure message, so a failing run says which of the fields in
        // the loop was not masked.
        for (const char *name : {"wepKeyLineEdit", "pskSharedKeyLineEdit", "eapTlsClientCertificateImportPasswordLineEdit",
                                 "eapTtlsPeapMschapv2PasswordLineEdit", "leapEapFastPasswordLineEdit"})
            QVERIFY2(widget.findChild<QLineEdit *>(name)->echoMode() == QLineEdit::Password, name);
        for (const char *name : {"eapTlsUserLineEdit", "eapTtlsPeapMschapv2UserLineEdit",
                                 "eapTtlsPeapMschapv2AnonymousIdLineEdit", "leapEapFastUserLineEdit"}) {
            QVERIFY2(widget.findChild<QLineEdit *>(name)->echoMode() == QLineEdit::Normal, name);
            QCOMPARE(widget.findChild<QLineEdit *>(name)->maxLength(), 256);
        }
        QCOMPARE(widget.findChild<QLineEdit *>("leapEapFastPasswordLineEdit")->maxLength(), 256);
    }

    void browsingPutsTheChosenCertificateInItsField()
    {
        SecurityWidget widget;
        widget.show();
        QTemporaryDir dir;
        const QString certificate = dir.filePath("root.pem");
        // Opening the temporary file object for writing creates an empty file, and its destructor
        // closes it at once. The dialog thus has an existing file to choose; the directory is
        // removed when the test ends.
        QFile(certificate).open(QIODevice::WriteOnly);
        auto *field = widget.findChild<QLineEdit *>("eapTlsRootCertificateLineEdit");
        // The button is looked up through the field's parent, as the first push button there. The
        // check of its "..." label confirms that it is the browse button.
        auto *browse = field->parentWidget()->findChildren<QPushButton *>().first();
        QCOMPARE(browse->text(), QStringLiteral("..."));
        QCOMPARE(browse->maximumWidth(), 30);
        answerFileDialog(certificate);
        browse->click();
        QCOMPARE(field->text(), certificate);
        // A cancelled dialog leaves the field.
        cancelFileDialog();
        browse->click();
        // A cancelled Qt file dialog returns an empty name. Written to the field as it is, that
        // would wipe out the path chosen before.
        QCOMPARE(field->text(), certificate);
    }

    void addressingRecordsReadBackUnchanged_data()
    {
        QTest::addColumn<bool>("isStatic");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("mask");
        QTest::addColumn<QString>("gateway");
        QTest::newRow("a new profile: DHCP, empty") << false << "" << "" << "";
        QTest::newRow("static") << true << "192.168.1.20" << "255.255.255.0" << "192.168.1.1";
        // The addresses have to read back although DHCP is on and their group is disabled.
        QTest::newRow("DHCP keeps typed addresses") << false << "10.0.0.5" << "255.0.0.0" << "10.0.0.1";
        QTest::newRow("static, gateway empty") << true << "10.1.2.3" << "255.255.0.0" << "";
        // What the mask cannot show is kept as it was stored.
        QTest::newRow("stored text beyond the mask") << true << "fe80::1" << "ffff:ffff::" << "wardgw.local";
    }

    void addressingRecordsReadBackUnchanged()
    {
        QFETCH(bool, isStatic);
        QFETCH(QString, address);
        QFETCH(QString, mask);
        QFETCH(QString, gateway);
        AddressingWidget widget;
        widget.setAddressing(AddressingData{isStatic, address, mask, gateway});
        const AddressingData read = widget.addressing();
        QCOMPARE(read.isStatic, isStatic);
        QCOMPARE(read.ipv4Address, address);
        QCOMPARE(read.subnetMask, mask);
        QCOMPARE(read.defaultGateway, gateway);
        // The group is enabled exactly when the addressing is static. Disabling it must not clear
        // it, as the comparisons above require for the DHCP row with addresses.
        QCOMPARE(widget.findChild<QGroupBox *>("staticAddressGroup")->isEnabled(), isStatic);
        QCOMPARE(widget.findChild<QRadioButton *>("dhcpField")->isChecked(), !isStatic);
    }

    void choosingDhcpAgainDisablesButKeepsTheAddresses()
    {
        AddressingWidget widget;
        auto *group = widget.findChild<QGroupBox *>("staticAddressGroup");
        QCOMPARE(group->title(), QStringLiteral("Specify starting IPv4 address"));
        QVERIFY(!group->isEnabled());
        widget.findChild<QRadioButton *>("isStaticField")->click();
        QVERIFY(group->isEnabled());
        auto *address = widget.findChild<QLineEdit *>("ipv4AddressField");
        // In a Qt input mask a 0 allows a digit without requiring one, which is why groups shorter
        // than three digits, such as the 16 and the 4 typed below, are possible.
        QCOMPARE(address->inputMask(), QStringLiteral("000.000.000.000"));
        QVERIFY(address->minimumWidth() >= 96);
        address->setFocus();
        // Typing has to start in the first group of the mask. The dot in the typed text then moves
        // the cursor on to the next group, so the short groups end up in their places.
        address->home(false);
        QTest::keyClicks(address, "172.16.4.9");
        widget.findChild<QRadioButton *>("dhcpField")->click();
        QVERIFY(!group->isEnabled());
        const AddressingData read = widget.addressing();
        QVERIFY(!read.isStatic);
        QCOMPARE(read.ipv4Address, QStringLiteral("172.16.4.9"));
        // A masked field that was left blank still has the dots of its mask as text, "...". The
        // record must hold an empty string instead, as it does for a new profile.
        QCOMPARE(read.subnetMask, QString());
    }
};

SV_PAGE_TEST_MAIN(TestProfileEditors)
#include "tst_profileeditors.moc"
