// The configuration file reader: keys, quoting, case, numbers and its limits. Values it
// refuses end the agent: tst_daskel_options runs them in real agents.
#include "platform.h"
#include "settings.h"

#include <QtTest>

namespace {

// Turns one of the agent's global settings into text, so a single test function can compare
// numbers, flags and strings alike. The names are mostly the file's keys; "unregister" is the
// exception and stands for the key repos_unreg.
QString setting(const QString &name)
{
    auto text = [](const std::optional<std::string> &v) {
        return v ? QString::fromStdString(*v) : QStringLiteral("<none>");
    };
    if (name == "layer")
        return QString::number(amb_layer);
    if (name == "address")
        return QString::number(amb_ctrl_addr);
    if (name == "sourceIP")
        return text(amb_source_ip);
    if (name == "mode")
        return QString::number(amb_mode);
    if (name == "rate")
        return QString::number(amb_rate);
    if (name == "fill")
        return QString::number(amb_fill);
    if (name == "flowID")
        return QString::number(amb_flow_id_setting);
    if (name == "reread")
        return QString::number(amb_reread);
    if (name == "noIPG")
        return QString::number(amb_no_ipg);
    if (name == "size")
        return QString::number(amb_payload_size);
    if (name == "length")
        return QString::number(amb_frames);
    if (name == "target")
        return text(amb_target);
    if (name == "duration")
        return QString::number(amb_duration);
    if (name == "write")
        return text(amb_result_file);
    if (name == "print")
        return QString::number(amb_print_results);
    if (name == "retry")
        return QString::number(amb_retry);
    if (name == "name")
        return QString::fromStdString(amb_descriptor);
    if (name == "repos")
        return text(amb_repos_server);
    if (name == "unregister")
        return QString::number(amb_unregister);
    if (name == "repos_srv")
        return QString::number(amb_repos_role);
    // A misspelt name in a data row gives a text that no row expects, so the row fails instead of
    // passing by accident.
    return QStringLiteral("<unknown setting>");
}

} // namespace

class TestDaskelConfig : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;

    QString write(const QByteArray &content)
    {
        // The counter gives each call a new file name, so no row reads the file of an earlier one.
        // The file is closed when f goes out of scope, and its content is complete before the
        // reader opens the path.
        static int n;
        QString path = dir.filePath(QString("ambagent%1.conf").arg(++n));
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(content);
        return path;
    }

private slots:
    // Messages of the configuration reader go to /dev/null, so the refusals provoked here don't
    // clutter the test output.
    void initTestCase() { amb_OS_set_stderr(fopen("/dev/null", "w")); }

    // Qt Test calls this before each test function and each data row. The settings are globals,
    // and without the reset a value read in one row could satisfy the next.
    void init() { amb_set_defaults(); }

    void keys_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");
        QTest::newRow("quoted name keeps its blanks") << QByteArray("name \"lab agent 7\"\n") << "name"
                                                      << "lab agent 7";
        QTest::newRow("carriage return before line feed") << QByteArray("address 18101\r\n") << "address"
                                                          << "18101";
        // "Source" is not taken for "source", and the mode stays at 0; the file as a whole is
        // still accepted.
        QTest::newRow("mode is case-sensitive") << QByteArray("mode Source\n") << "mode"
                                                << "0";
        QTest::newRow("mode sink") << QByteArray("mode sink\n") << "mode"
                                   << "2";
        QTest::newRow("flowID") << QByteArray("flowID 77\n") << "flowID"
                                << "77";
        // The pair of rows shows that case matters: the capital T selects layer 4, while a
        // lower-case "udp" ends up as layer 0.
        QTest::newRow("bind by first letter") << QByteArray("bind TCP\n") << "layer"
                                              << "4";
        QTest::newRow("bind lower case is WLAN") << QByteArray("bind udp\n") << "layer"
                                                 << "0";
        // The key's presence is what counts; the 0 after it is not read as "off".
        QTest::newRow("flag key with value 0 still sets") << QByteArray("reread 0\n") << "reread"
                                                          << "1";
        // The content has no line feed at all, so the last key must also take effect when the file
        // ends right behind it.
        QTest::newRow("flag key alone") << QByteArray("noIPG") << "noIPG"
                                        << "1";
        QTest::newRow("keys are case-sensitive") << QByteArray("Name other\n") << "name"
                                                 << "";
        QTest::newRow("unknown key ignored") << QByteArray("colour blue\nrate 5\n") << "rate"
                                             << "5";
        QTest::newRow("blanks and tabs around") << QByteArray("  \t size \t 1400  \n") << "size"
                                                << "1400";
        // This row and the next read the same file. The extra 20 must not replace the 10, and the
        // line after it must still be read as a key and its value.
        QTest::newRow("third token discarded") << QByteArray("length 10 20\nduration 3\n") << "length"
                                               << "10";
        QTest::newRow("after a third token") << QByteArray("length 10 20\nduration 3\n") << "duration"
                                             << "3";
        QTest::newRow("target") << QByteArray("target 10.0.0.9:5001\n") << "target"
                                << "10.0.0.9:5001";
        QTest::newRow("sourceIP") << QByteArray("sourceIP 127.0.0.1\n") << "sourceIP"
                                  << "127.0.0.1";
        QTest::newRow("write") << QByteArray("write out.txt\n") << "write"
                               << "out.txt";
        QTest::newRow("print") << QByteArray("print\n") << "print"
                               << "1";
        QTest::newRow("retry") << QByteArray("retry\n") << "retry"
                               << "1";
        QTest::newRow("repos") << QByteArray("repos 10.1.1.1:18100\n") << "repos"
                               << "10.1.1.1:18100";
        // Only the flag is checked here, not the address that follows the key.
        QTest::newRow("repos_unreg") << QByteArray("repos_unreg 10.1.1.1:18100\n") << "unregister"
                                     << "1";
        QTest::newRow("repos_srv") << QByteArray("repos_srv\n") << "repos_srv"
                                   << "1";
        // Lines take effect in file order, so the last value wins; onlyTheFirst16384BytesCount
        // relies on this.
        QTest::newRow("later line overrides") << QByteArray("rate 1\nrate 2\n") << "rate"
                                              << "2";
        QTest::newRow("empty lines") << QByteArray("\n\n\nrate 9\n\n") << "rate"
                                     << "9";
        // The quoted text ends at the line feed, which does not become part of the name.
        QTest::newRow("unclosed quote runs to the line end") << QByteArray("name \"a b\nrate 4\n") << "name"
                                                             << "a b";
        QTest::newRow("name cut to 128") << "name " + QByteArray(200, 'n') + "\n"
                                         << "name" << QString(128, 'n');
    }

    void keys()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, name);
        QFETCH(QString, expected);
        // The reader returns 0 for every row, including those with an unknown key or a value that
        // has no effect, so the setting itself has to be compared as well.
        QCOMPARE(amb_read_config_file(qPrintable(write(content))), 0);
        QCOMPARE(setting(name), expected);
    }

    void unreadableFiles()
    {
        // An empty file counts as unreadable, just like a missing one or a folder.
        QCOMPARE(amb_read_config_file(qPrintable(write(QByteArray()))), -1);
        QCOMPARE(amb_read_config_file(qPrintable(dir.filePath("missing.conf"))), -1);
        QCOMPARE(amb_read_config_file(qPrintable(dir.path())), -1); // a folder
    }

    void onlyTheFirst16384BytesCount()
    {
        // "rate 3" and its line feed take 7 bytes, and 16377 line feeds fill up to 16384. "rate 8"
        // therefore starts at the first byte beyond the limit; if it were read, it would override
        // the 3.
        QByteArray content = "rate 3\n" + QByteArray(16384 - 7, '\n') + "rate 8\n";
        QCOMPARE(amb_read_config_file(qPrintable(write(content))), 0);
        QCOMPARE(amb_rate, 3);
    }

    void longTokensAreCut()
    {
        // The token of 6000 characters is cut to 4095. The rest of it and the third token "x" must
        // be skipped, so that the next line is still read as "rate 6".
        QByteArray content = "target " + QByteArray(6000, 't') + " x\nrate 6\n";
        QCOMPARE(amb_read_config_file(qPrintable(write(content))), 0);
        // The target is an optional value, so this line needs the key to have been accepted in
        // spite of its length.
        QCOMPARE(amb_target->size(), size_t(4095));
        QCOMPARE(amb_rate, 6);
    }
};

QTEST_GUILESS_MAIN(TestDaskelConfig)
#include "tst_daskel_config.moc"
