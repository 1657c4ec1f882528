// The ecosystem types page: the tree of the first configuration's types, edits
// written straight into the records, the golden client total and its warning, and a
// project saved after edits here and in the profile dialogs.
#include "app/model.h"
#include "document/config.h"
#include "document/ecosystemtype.h"
#include "document/network.h"
#include "document/project.h"
#include "pages/ecosystemtypes/ecosystemmodel.h"
#include "pages/ecosystemtypes/ecosystemview.h"
#include "pages/ecosystemtypes/ecosystemwidget.h"
#include "pages/networks/editnetworkdialog.h"
#include "pages/networks/networkdelegate.h"
#include "pages/networks/securitywidget.h"
#include "testcontroller.h"

#include <QAbstractItemModelTester>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>

namespace {

// The detail becomes a child of the type it is built with. Host type and power are fixed, so that
// rows differ just by count and network. The count is passed as text, which lets a test store
// something that is not a number.
EcosystemDetail *addDetail(EcosystemType *type, const QString &count, const QString &network = "Open")
{
    auto *detail = new EcosystemDetail(type);
    detail->setTargetClient(count);
    detail->setHostType("Laptop");
    detail->setNetwork(network);
    detail->setPower("10");
    return detail;
}

} // namespace

// Qt Test runs init() before and cleanup() after each test function, so each one has its own model
// and project. A page is built without being given a project, yet shows the current one, so the
// SvModel has to exist before the page. The pages are locals of the tests and are gone before
// cleanup() deletes the model.
class TestEcosystemWidget : public QObject
{
    Q_OBJECT

private:
    SvModel *m_model = nullptr;
    // Looked up anew on each call, so after openProject() it gives the configuration just read and
    // not the one from before.
    Config *config() const { return m_model->project()->firstConfig(); }

    // A configuration whose only type has rows with these golden client counts.
    void useCounts(const QStringList &counts)
    {
        for (EcosystemType *type : config()->ecosystemTypes())
            delete type;
        EcosystemType *type = config()->createEcosystemType("Ward");
        for (const QString &count : counts)
            addDetail(type, count);
        // The callers' pages are already open and the types they were built from have just been
        // deleted. The signal tells them that the records were replaced.
        emit m_model->projectChanged();
    }

    // The parent is the first top-level row, so detailRow counts within the first type; details of
    // another type or loose ones cannot be reached this way. The parent index is taken in column
    // 0, where tree models hang their children.
    QModelIndex cell(EcosystemWidget &page, int detailRow, int column)
    {
        EcosystemModel *model = page.model();
        return model->index(detailRow, column, model->index(0, 0));
    }

    // Goes through the view, so that the delegate creates and connects the editor as it does for a
    // user. The result is null if no editor was opened or if it is of another class than Editor,
    // for instance when a column has a different delegate.
    template <typename Editor>
    Editor *openEditor(EcosystemWidget &page, const QModelIndex &index)
    {
        page.view()->setCurrentIndex(index);
        page.view()->edit(index);
        return qobject_cast<Editor *>(page.view()->indexWidget(index));
    }

private slots:
    void init()
    {
        // A page stores its header state when it is destroyed. Widths left by an earlier test
        // would otherwise replace the defaults that theHeaderStateIsKeptOnlyOnceSaved() compares.
        QSettings().clear();
        m_model = new SvModel;
        m_model->createProject();
    }
    void cleanup()
    {
        delete m_model;
        m_model = nullptr;
    }

    void theTreeShowsEachTypeWithItsDetails()
    {
        EcosystemWidget page;
        // Turns a breach of the model rules into a test failure. It stays attached to the end of
        // the function, so it also watches the insertion of the loose detail below.
        QAbstractItemModelTester tester(page.model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        EcosystemModel *model = page.model();
        QStringList headers;
        for (int column = 0; column < model->columnCount(); ++column)
            headers << model->headerData(column, Qt::Horizontal).toString();
        QCOMPARE(headers,
                 QStringList({"Ecosystem Type", "Golden Client Count", "Host Type", "Network", "Power (dBm)"}));

        EcosystemType *generic = config()->ecosystemTypes().first();
        QCOMPARE(model->rowCount(), config()->ecosystemTypes().size());
        const QModelIndex type = model->index(0, 0);
        QCOMPARE(type.data().toString(), generic->name());
        QCOMPARE(model->rowCount(type), generic->details().size());
        // A type row is read-only in all five columns; in a detail row, only column 0 is. The
        // loops below check the second half of this rule.
        for (int column = 0; column < 5; ++column)
            QVERIFY(!(model->flags(model->index(0, column)) & Qt::ItemIsEditable));
        // A null detail is how a type row is told from a detail row.
        QVERIFY(!model->detail(type));
        for (int row = 0; row < generic->details().size(); ++row) {
            EcosystemDetail *detail = generic->details().at(row);
            QCOMPARE(model->detail(cell(page, row, 2)), detail);
            QCOMPARE(cell(page, row, 1).data().toString(), detail->targetClient());
            QCOMPARE(cell(page, row, 2).data().toString(), detail->hostType());
            QCOMPARE(cell(page, row, 3).data().toString(), detail->network());
            QCOMPARE(cell(page, row, 4).data().toString(), detail->power());
            QVERIFY(!(cell(page, row, 0).flags() & Qt::ItemIsEditable));
            for (int column = 1; column < 5; ++column)
                QVERIFY(cell(page, row, column).flags() & Qt::ItemIsEditable);
        }
        // The network column is shown: it is where the profile dialogs open.
        QVERIFY(!page.view()->isColumnHidden(EcosystemModel::NetworkColumn));
        QVERIFY(page.view()->isExpanded(type));

        // Loose details join at the top level.
        auto *loose = new EcosystemDetail(config());
        loose->setTargetClient("3");
        model->addEcosystemDetails({loose});
        // The new project's single type is row 0 and the loose detail joins after it, which makes
        // two top-level rows and puts the detail at row 1.
        QCOMPARE(model->rowCount(), 2);
        QCOMPARE(model->detail(model->index(1, 1)), loose);
    }

    // The rows sit on both sides of the limit: 64 is still within it, 65 is not, be it a sum or a
    // single count. Text that is no number adds nothing, while blanks around a number are ignored:
    // "many", "", "12" and " 7 " give 0 + 0 + 12 + 7 = 19.
    void theGoldenClientTotalDecidesTheLimit_data()
    {
        QTest::addColumn<QStringList>("counts");
        QTest::addColumn<int>("total");
        QTest::addColumn<bool>("within");
        QTest::newRow("30+20+20") << QStringList{"30", "20", "20"} << 70 << false;
        QTest::newRow("30+20+14") << QStringList{"30", "20", "14"} << 64 << true;
        QTest::newRow("65 alone") << QStringList{"65"} << 65 << false;
        QTest::newRow("no number counts 0") << QStringList{"many", "", "12", " 7 "} << 19 << true;
        QTest::newRow("no rows") << QStringList() << 0 << true;
    }

    void theGoldenClientTotalDecidesTheLimit()
    {
        QFETCH(QStringList, counts);
        QFETCH(int, total);
        QFETCH(bool, within);
        EcosystemWidget page;
        // Set after the page was built, so the total has to follow the records and cannot be one
        // worked out at the start.
        useCounts(counts);
        QCOMPARE(page.model()->totalClientCount(), total);
        QCOMPARE(page.clientCountWithinLimit(), within);
    }

    void leavingWithMoreThan64ClientsWarns()
    {
        EcosystemWidget page;
        useCounts({"32", "32"});
        page.leaveWarning();  // 64: no dialog (one would block here)

        // 32 + 33 = 65, the smallest total that warns.
        useCounts({"32", "33"});
        QString text, title;
        // Has to be set up before leaveWarning(), which does not return until its box is closed.
        // Text and title are copied out because the box no longer exists when they are compared.
        answerNextDialog([&](QWidget *dialog) {
            auto *box = qobject_cast<QMessageBox *>(dialog);
            QVERIFY(box);
            text = box->text();
            title = box->windowTitle();
            box->button(QMessageBox::Ok)->click();
        });
        page.leaveWarning();
        QCOMPARE(text, QStringLiteral("It is not recommended to use more than 64 ecosystem clients.  Please make sure "
                                      "the total number of clients specified in Ecosystem Types add up to 64 or less."));
        QCOMPARE(title, QStringLiteral("Sitrova"));
    }

    void editsAreWrittenIntoTheRecords()
    {
        EcosystemWidget page;
        page.show();
        // Editors take and lose the focus in this test, which needs a window that is really on the
        // screen.
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        EcosystemDetail *detail = config()->ecosystemTypes().first()->details().first();

        auto *count = openEditor<QSpinBox>(page, cell(page, 0, 1));
        QVERIFY(count);
        // The editor limits one row to 0 to 64. The total can still pass 64 through several rows,
        // which is why the page has a warning of its own.
        QCOMPARE(count->minimum(), 0);
        QCOMPARE(count->maximum(), 64);
        count->setValue(17);
        // Compared while the editor is still open: the value is in the record at once, not just
        // when the editor closes.
        QCOMPARE(detail->targetClient(), QStringLiteral("17"));
        // Gives the focus back to the view, so that this editor is finished before the next cell
        // is opened.
        page.view()->setFocus();

        auto *hostType = openEditor<QComboBox>(page, cell(page, 0, 2));
        QVERIFY(hostType);
        hostType->setCurrentIndex(hostType->findText("Scanner"));
        QCOMPARE(detail->hostType(), QStringLiteral("Scanner"));
        page.view()->setFocus();

        auto *power = openEditor<QSpinBox>(page, cell(page, 0, 4));
        QVERIFY(power);
        QCOMPARE(power->maximum(), 14);
        power->setValue(3);
        QCOMPARE(detail->power(), QStringLiteral("3"));
        page.view()->setFocus();

        // The profile is created straight in the configuration, so the signal has to come before
        // the editor is opened. Without "Ward" in the combo box, findText() would give -1 and the
        // line after it would clear the choice.
        config()->createNetwork()->setName("Ward");
        emit m_model->projectChanged();
        auto *network = openEditor<QComboBox>(page, cell(page, 0, 3));
        QVERIFY(network);
        network->setCurrentIndex(network->findText("Ward"));
        QCOMPARE(detail->network(), QStringLiteral("Ward"));
        // A detail that has been edited no longer counts as a default one.
        QVERIFY(!detail->isDefault());
        // The row shows the records as they are now.
        QCOMPARE(cell(page, 0, 1).data().toString(), QStringLiteral("17"));
        QCOMPARE(cell(page, 0, 3).data().toString(), QStringLiteral("Ward"));
    }

    void hostTypesAddedElsewhereAppearWithoutAProjectChange()
    {
        EcosystemWidget page;
        auto *hostTypes = page.view()->findChild<ListDelegate *>("hostTypeDelegate");
        QVERIFY(hostTypes);
        QVERIFY(hostTypes->items().contains("Scanner"));
        // No projectChanged() is emitted and no editor is open. The delegate's list has to be
        // right as soon as addHostType() or removeHostType() returns.
        config()->addHostType("Infusion Pump");
        QVERIFY(hostTypes->items().contains("Infusion Pump"));
        config()->removeHostType("Infusion Pump");
        QVERIFY(!hostTypes->items().contains("Infusion Pump"));
        auto *networks = page.view()->findChild<NetworkDelegate *>("networkDelegate");
        // A new project has the one profile "Open"; the two dialog entries come after the
        // profiles.
        QCOMPARE(networks->items(), QStringList({"Open", "<New...>", "<Manage...>"}));
    }

    void aRenamedProfileShowsInTheRows()
    {
        EcosystemWidget page;
        answerNextDialog([](QWidget *dialog) {
            auto *name = dialog->findChild<QLineEdit *>("nameField");
            // Selected first, so that the typed text replaces "Open" instead of being added to it.
            name->selectAll();
            QTest::keyClicks(name, "Ward open");
            for (QPushButton *button : dialog->findChildren<QPushButton *>()) {
                if (button->text() == "&Update")
                    button->click();
            }
        });
        // run() returns after the dialog was answered. The rows refer to their profile by name, so
        // the new name reaches them only because applyForm() calls
        // NetworkProfiles::renameReferences().
        EditNetworkDialog(config()->network("Open")).run();
        for (int row = 0; row < page.model()->rowCount(page.model()->index(0, 0)); ++row)
            QCOMPARE(cell(page, row, 3).data().toString(), QStringLiteral("Ward open"));
    }

    void theHeaderStateIsKeptOnlyOnceSaved()
    {
        {
            EcosystemWidget page;
            QHeaderView *header = page.view()->header();
            const int widths[] = {100, 150, 150, 100, 75};
            for (int column = 0; column < 4; ++column)
                QCOMPARE(header->sectionSize(column), widths[column]);
            QVERIFY(!header->highlightSections());
            // 222 is none of the default widths, so the second page can only have it from the
            // stored state. The block ends here because the state is written when the page is
            // destroyed.
            header->resizeSection(2, 222);
        }
        QVERIFY(!QSettings().value("AdvancedEcosystemSla/state").toByteArray().isEmpty());
        EcosystemWidget again;
        QCOMPARE(again.view()->header()->sectionSize(2), 222);
        QCOMPARE(again.view()->header()->count(), 5);
    }

    void aProjectSavedAfterEditsReadsBackEqualWithSecretsSealed()
    {
        const QString passPhrase = "pass phrase of ward seven, not in the file";
        {
            EcosystemWidget page;
            page.show();
            // Row 1 is the second detail of the first type, the one read back with at(1) at the
            // end.
            auto *count = openEditor<QSpinBox>(page, cell(page, 1, 1));
            count->setValue(9);
            // Answers the edit dialog with two secrets and one plain value, the SSID, so that the
            // saved file can be searched for both kinds.
            answerNextDialog([&](QWidget *dialog) {
                SecurityData s;
                s.authenticationMethod = "WPA2";
                s.encryptionType = "AES-CCMP";
                s.keyType = "PSK";
                s.wepKeyNumber = 1;
                s.pskKey = passPhrase;
                s.leapPassword = "leap-secret";
                dialog->findChild<SecurityWidget *>("securityWidget")->setSecurity(s);
                dialog->findChild<QLineEdit *>("ssidField")->setText("WARD7");
                for (QPushButton *button : dialog->findChildren<QPushButton *>()) {
                    if (button->text() == "&Update")
                        button->click();
                }
            });
            EditNetworkDialog(config()->network("Open")).run();
        }
        QTemporaryDir dir;
        const QString file = dir.filePath("ward.svProject");
        QVERIFY(m_model->saveProject(file));
        QFile saved(file);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        const QByteArray text = saved.readAll();
        // Neither secret may stand in the file as typed. Finding the SSID shows that the dialog's
        // edits did reach the file, so the secrets are not missing merely because nothing was
        // saved.
        QVERIFY(!text.contains(passPhrase.toUtf8()));
        QVERIFY(!text.contains("leap-secret"));
        QVERIFY(text.contains("WARD7"));

        m_model->openProject(file);
        // Fetched again, since opening the file put another project in place. The secrets have to
        // come back as they were typed, which shows that they were stored in a readable form and
        // not dropped.
        Config *read = config();
        Network *open = read->network("Open");
        QVERIFY(open);
        QCOMPARE(open->ssid(), QStringLiteral("WARD7"));
        QCOMPARE(open->security().pskKey, passPhrase);
        QCOMPARE(open->security().leapPassword, QStringLiteral("leap-secret"));
        QCOMPARE(open->security().authenticationMethod, QStringLiteral("WPA2"));
        QCOMPARE(read->ecosystemTypes().first()->details().at(1)->targetClient(), QStringLiteral("9"));
    }
};

SV_PAGE_TEST_MAIN(TestEcosystemWidget)
#include "tst_ecosystemwidget.moc"
