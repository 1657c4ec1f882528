// The network profile dialogs and the profile chooser of a table cell, on the first
// configuration of a real project.
#include "app/model.h"
#include "document/config.h"
#include "document/ecosystemtype.h"
#include "document/network.h"
#include "document/project.h"
#include "pages/networks/addressingwidget.h"
#include "pages/networks/editnetworkdialog.h"
#include "pages/networks/managenetworkdialog.h"
#include "pages/networks/networkdelegate.h"
#include "pages/networks/newnetworkdialog.h"
#include "pages/networks/securitywidget.h"
#include "testcontroller.h"

#include <QComboBox>
#include <QLayout>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTreeView>

namespace {

// Compares the whole label, mnemonic ampersand included, so callers pass "C&reate" and not
// "Create". The search covers nested children, and the first match in findChildren order wins. The
// tests click the result straight away, so the label has to be spelled exactly as the dialog has
// it.
QPushButton *button(QWidget *dialog, const QString &text)
{
    for (QPushButton *found : dialog->findChildren<QPushButton *>()) {
        if (found->text() == text)
            return found;
    }
    return nullptr;
}

// Finds a line edit at any depth by its object name, not by its label. The object names in the
// dialogs are therefore part of what these tests depend on, and renaming one there means renaming
// it here.
QLineEdit *field(QWidget *dialog, const char *name)
{
    return dialog->findChild<QLineEdit *>(QLatin1String(name));
}

// Types a name as the engineer would: the field's text replaced by keystrokes.
void typeName(QWidget *dialog, const QString &name)
{
    QLineEdit *nameField = field(dialog, "nameField");
    // With the whole text selected, one Delete empties the field. That also makes an empty name
    // work: keyClicks then sends nothing, and the Delete alone leaves "". Key events raise
    // textEdited as well as textChanged, whereas setText raises only textChanged.
    nameField->selectAll();
    QTest::keyClick(nameField, Qt::Key_Delete);
    QTest::keyClicks(nameField, name);
}

// Reads the entries in row order, so a comparison with the result checks the sorting along with
// the contents.
QStringList listed(QListWidget *list)
{
    QStringList names;
    for (int i = 0; i < list->count(); ++i)
        names << list->item(i)->text();
    return names;
}

QStringList itemsOf(QComboBox *box)
{
    QStringList items;
    for (int i = 0; i < box->count(); ++i)
        items << box->itemText(i);
    return items;
}

// Counts every dialog that comes up until the test ends, answering each with a
// cancel.
struct DialogCounter
{
    // Raised before the dialog is rejected, so a test waiting for 1 may go on while the dialog is
    // still closing.
    int shown = 0;
    // The answer captures this counter by pointer, so the counter has to live until the dialog has
    // come up. The tests see to that by waiting for shown to reach 1 before the counter leaves its
    // scope.
    void cancelNext()
    {
        answerNextDialog([this](QWidget *dialog) {
            ++shown;
            qobject_cast<QDialog *>(dialog)->reject();
        });
    }
};

// Fills a LEAP password and a WEP key number next to the pass phrase, although the key type is
// PSK. A test can thus tell whether values outside the chosen key type survive a trip through the
// dialog.
SecurityData wpaProfile()
{
    SecurityData s;
    s.authenticationMethod = "WPA2";
    s.encryptionType = "AES-CCMP";
    s.keyType = "PSK";
    s.wepKeyNumber = 2;
    s.pskKey = "a long pass phrase of the ward network, 48 chars";
    s.leapPassword = "leap-secret";
    return s;
}

} // namespace

// Each test works on a fresh project and drives real modal dialogs. Because run() and exec()
// block, the answer is handed to answerNextDialog first and does its checks and clicks while the
// dialog is up; results are read once the call has returned. The new-profile and manager dialogs
// get no configuration passed in, yet the tests find their profiles in config().
class TestNetworkDialogs : public QObject
{
    Q_OBJECT

private:
    SvModel *m_model = nullptr;
    // Asked anew on each call, so no test keeps a configuration of a model that cleanup has
    // already deleted. It is valid only between init and cleanup, as it dereferences m_model.
    Config *config() const { return m_model->project()->firstConfig(); }

private slots:
    void init()
    {
        m_model = new SvModel;
        // The tests build on what a new project contains: a first configuration with a profile
        // named "Open", and a first ecosystem type whose first row refers to that profile.
        m_model->createProject();
    }
    void cleanup()
    {
        delete m_model;
        m_model = nullptr;
    }

    // First: the generated names come from a counter that lives as long as the program.
    void generatedNamesSkipTakenOnesAndAdvanceOnCancel()
    {
        // Qt Test runs the slots in the order of their declaration, and other tests here open
        // new-profile dialogs too, so this one has to stay in front for the numbers to hold. With
        // 1 and 2 taken, the first dialog proposes 3. It is cancelled and creates nothing, yet the
        // next one proposes 4: the counter moves on with the proposal, not with the profile.
        config()->createNetwork()->setName("New Network 1");
        config()->createNetwork()->setName("New Network 2");
        QString proposed;
        answerNextDialog([&](QWidget *dialog) {
            proposed = field(dialog, "nameField")->text();
            qobject_cast<QDialog *>(dialog)->reject();
        });
        NewNetworkDialog first;
        QCOMPARE(first.run(), int(QDialog::Rejected));
        QCOMPARE(proposed, QStringLiteral("New Network 3"));
        QCOMPARE(first.network(), nullptr);

        answerNextDialog([&](QWidget *dialog) {
            proposed = field(dialog, "nameField")->text();
            button(dialog, "C&reate")->click();
        });
        NewNetworkDialog second;
        QCOMPARE(second.run(), int(QDialog::Accepted));
        QCOMPARE(proposed, QStringLiteral("New Network 4"));
        QVERIFY(second.network());
        QCOMPARE(second.network()->name(), proposed);
        // Compares pointers: the dialog hands out the very object that the configuration holds,
        // not a copy of it. After the cancelled dialog above, network() was null instead.
        QCOMPARE(config()->network(proposed), second.network());
    }

    void aTakenNameTurnsRedAndCannotBeAccepted_data()
    {
        QTest::addColumn<bool>("editing");
        QTest::newRow("create") << false;
        QTest::newRow("edit") << true;
    }

    void aTakenNameTurnsRedAndCannotBeAccepted()
    {
        QFETCH(bool, editing);
        config()->createNetwork()->setName("Ward");
        Network *own = config()->createNetwork();
        own->setName("Theatre");
        // The cast gives one branch the base type, without which the two unrelated dialog pointers
        // would have no common type for the conditional. Everything after this goes through
        // NetworkDialog, so both data rows run the same checks.
        QScopedPointer<NetworkDialog> dialog(editing ? static_cast<NetworkDialog *>(new EditNetworkDialog(own))
                                                     : new NewNetworkDialog);
        const QString acceptText = editing ? "&Update" : "C&reate";
        answerNextDialog([&](QWidget *shown) {
            QPushButton *accept = button(shown, acceptText);
            QLineEdit *name = field(shown, "nameField");
            // Taken before anything is typed, as the reference for the check that a valid name
            // gets its ordinary colour back.
            const QColor normal = name->palette().color(QPalette::Text);
            typeName(shown, "Ward");
            QVERIFY(!accept->isEnabled());
            // A palette stores a colour for each group, and the group in use depends on whether
            // the window is active and the field enabled. Red in just one of them would vanish as
            // soon as the window lost the focus.
            for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
                QCOMPARE(name->palette().color(group, QPalette::Text), QColor(Qt::red));
            // When editing, the profile's own name "Theatre" does not count as taken, although the
            // configuration already has a profile of that name. When creating, an unused name is
            // needed instead.
            typeName(shown, editing ? "Theatre" : "Recovery");
            QVERIFY(accept->isEnabled());
            QCOMPARE(name->palette().color(QPalette::Text), normal);
            // An empty name is accepted.
            typeName(shown, "");
            QVERIFY(accept->isEnabled());
            accept->click();
        });
        QCOMPARE(dialog->run(), int(QDialog::Accepted));
        // Holds for both rows: creating adds a profile named "", and editing renames "Theatre" to
        // "".
        QVERIFY(config()->network(""));
    }

    void aNewProfileIsEmptyOrACopy()
    {
        Network *source = config()->createNetwork();
        source->setName("Ward");
        source->setSsid("WARD-7");
        source->setWebAuthName("portal");
        source->setWebAuthPassword("portal-secret");
        // The values stand for the static flag, address, subnet mask and default gateway, in that
        // order.
        source->setAddressing({true, "10.0.0.9", "255.0.0.0", "10.0.0.1"});
        source->setSecurity(wpaProfile());

        QStringList sources;
        answerNextDialog([&](QWidget *dialog) {
            auto *from = dialog->findChild<QComboBox *>("sourceField");
            sources = itemsOf(from);
            from->setCurrentIndex(from->findText("Ward"));
            typeName(dialog, "Ward copy");
            button(dialog, "C&reate")->click();
        });
        NewNetworkDialog copying;
        copying.run();
        // The dialog reads its sources when it opens, so the list has "<None>", then "Open" from
        // the new project and "Ward" from above, but not the profile that is about to be created.
        QCOMPARE(sources, QStringList({"<None>", "Open", "Ward"}));
        Network *copy = copying.network();
        QCOMPARE(copy->name(), QStringLiteral("Ward copy"));
        QCOMPARE(copy->ssid(), QStringLiteral("WARD-7"));
        QCOMPARE(copy->webAuthName(), QStringLiteral("portal"));
        QCOMPARE(copy->webAuthPassword(), QStringLiteral("portal-secret"));
        QCOMPARE(copy->addressing().ipv4Address, QStringLiteral("10.0.0.9"));
        QCOMPARE(copy->security().pskKey, wpaProfile().pskKey);

        // Neither the name nor the source is touched here, so the profile gets the proposed name
        // and starts empty even though "Ward" could be copied.
        answerNextDialog([&](QWidget *dialog) { button(dialog, "C&reate")->click(); });
        NewNetworkDialog fresh;
        fresh.run();
        QCOMPARE(fresh.network()->ssid(), QString());
        // "Open" is the authentication method here, not the profile of the same name.
        QCOMPARE(fresh.network()->security().authenticationMethod, QStringLiteral("Open"));
        QVERIFY(!fresh.network()->addressing().isStatic);
    }

    void editingWritesEveryFieldAndRenamesWhatRefersToIt()
    {
        Network *open = config()->network("Open");
        QVERIFY(open);
        // The rows refer to a profile by its name, as text. Renaming the profile therefore has to
        // rewrite them as well, or they would go on naming "Open", which is gone. The pointers are
        // kept to ask the same rows again after the edit.
        const QList<EcosystemDetail *> rows = config()->ecosystemTypes().first()->details();
        QVERIFY(!rows.isEmpty());
        QCOMPARE(rows.first()->network(), QStringLiteral("Open"));

        const QString passPhrase = wpaProfile().pskKey;
        // A Qt message handler is a plain function pointer, so the lambda given to it cannot
        // capture anything. It reaches the local list through this static pointer instead.
        static QStringList *messages = nullptr;
        QStringList seen;
        messages = &seen;
        QtMessageHandler previous = qInstallMessageHandler(
            [](QtMsgType, const QMessageLogContext &, const QString &text) { messages->append(text); });

        answerNextDialog([&](QWidget *dialog) {
            // 563 x 370 at the least; larger where the fonts make the form larger.
            QVERIFY(dialog->width() >= 563 && dialog->height() >= 370);
            // The same floor applies to the minimum size, so that the engineer cannot shrink the
            // dialog below it. The layout and size hint checks that follow cover larger fonts,
            // where 563 x 370 alone would cut off part of the form.
            QVERIFY(dialog->minimumWidth() >= 563 && dialog->minimumHeight() >= 370);
            QVERIFY(dialog->height() >= dialog->layout()->minimumSize().height());
            QVERIFY(dialog->width() >= dialog->sizeHint().width());
            QCOMPARE(field(dialog, "webAuthPasswordField")->echoMode(), QLineEdit::Password);
            typeName(dialog, "Ward 7");
            field(dialog, "ssidField")->setText("WARD7");
            field(dialog, "webAuthUserField")->setText("nurse");
            field(dialog, "webAuthPasswordField")->setText("portal-secret");
            dialog->findChild<AddressingWidget *>("addressingWidget")->setAddressing({true, "10.7.0.2", "255.255.0.0", ""});
            dialog->findChild<SecurityWidget *>("securityWidget")->setSecurity(wpaProfile());
            button(dialog, "&Update")->click();
        });
        EditNetworkDialog edit(open);
        QCOMPARE(edit.windowTitle(), QStringLiteral("Edit Network Profile"));
        QCOMPARE(edit.run(), int(QDialog::Accepted));
        // Put back once the dialog has closed, since the handler writes into a list that ends with
        // this function. The list thus holds the messages from before the dialog was built until
        // after it was accepted.
        qInstallMessageHandler(previous);

        QCOMPARE(open->name(), QStringLiteral("Ward 7"));
        QCOMPARE(open->ssid(), QStringLiteral("WARD7"));
        QCOMPARE(open->webAuthName(), QStringLiteral("nurse"));
        QCOMPARE(open->webAuthPassword(), QStringLiteral("portal-secret"));
        QCOMPARE(open->addressing().ipv4Address, QStringLiteral("10.7.0.2"));
        QCOMPARE(open->addressing().defaultGateway, QString());
        QCOMPARE(open->security().pskKey, passPhrase);
        QCOMPARE(open->security().leapPassword, QStringLiteral("leap-secret"));
        for (EcosystemDetail *row : rows)
            QCOMPARE(row->network(), QStringLiteral("Ward 7"));
        // Neither the pass phrase nor the portal password may turn up in a log message while the
        // dialog loads, shows and stores the profile.
        for (const QString &message : seen) {
            QVERIFY2(!message.contains(passPhrase) && !message.contains("portal-secret"), qPrintable(message));
        }
    }

    void aCancelledEditChangesNothing()
    {
        Network *open = config()->network("Open");
        answerNextDialog([&](QWidget *dialog) {
            typeName(dialog, "Elsewhere");
            button(dialog, "&Cancel")->click();
        });
        // The temporary lives until the end of the full statement, and so for as long as run()
        // blocks.
        EditNetworkDialog(open).run();
        QCOMPARE(open->name(), QStringLiteral("Open"));
        QCOMPARE(config()->ecosystemTypes().first()->details().first()->network(), QStringLiteral("Open"));
    }

    void theManagerListsCreatesEditsAndRemoves()
    {
        config()->createNetwork()->setName("b-ward");
        config()->createNetwork()->setName("Annex");
        // The manager is not run until the end of the test. Its buttons work on the hidden dialog,
        // so the clicks can be made one after the other from here, with no loop of its own in the
        // way.
        ManageNetworkDialog manager;
        QCOMPARE(manager.windowTitle(), QStringLiteral("Network Profile Manager"));
        auto *list = manager.findChild<QListWidget *>("networks");
        // The order is case-sensitive, with capitals before small letters: "b-ward" comes after
        // "Open". Ignoring case, it would stand between "Annex" and "Open".
        QCOMPARE(listed(list), QStringList({"Annex", "Open", "b-ward"}));

        // Edit and Remove without a current item do nothing.
        list->setCurrentItem(nullptr);
        button(&manager, "&Edit")->click();
        button(&manager, "&Remove")->click();
        QCOMPARE(listed(list), QStringList({"Annex", "Open", "b-ward"}));

        // Create: the new profile is selected and its edit dialog opens at once.
        answerNextDialog([&](QWidget *create) {
            typeName(create, "Clinic");
            button(create, "C&reate")->click();
            // Armed only once the first dialog has been answered, but before control is back in
            // the manager, which then opens the edit dialog. Armed any earlier, it would compete
            // with the answer to the create dialog.
            answerNextDialog([&](QWidget *edit) {
                QCOMPARE(field(edit, "nameField")->text(), QStringLiteral("Clinic"));
                field(edit, "ssidField")->setText("CLINIC");
                button(edit, "&Update")->click();
            });
        });
        button(&manager, "&Create")->click();
        QCOMPARE(listed(list), QStringList({"Annex", "Clinic", "Open", "b-ward"}));
        QCOMPARE(list->currentItem()->text(), QStringLiteral("Clinic"));
        QCOMPARE(config()->network("Clinic")->ssid(), QStringLiteral("CLINIC"));

        // An unused profile goes.
        list->setCurrentItem(list->findItems("Annex", Qt::MatchExactly).first());
        button(&manager, "&Remove")->click();
        QCOMPARE(listed(list), QStringList({"Clinic", "Open", "b-ward"}));
        QVERIFY(!config()->network("Annex"));

        // One that an ecosystem row uses stays, with a message.
        list->setCurrentItem(list->findItems("Open", Qt::MatchExactly).first());
        QString message;
        // Has to come before the click, which returns only after the message box has been closed.
        // The text of the box lands in message.
        answerMessageBox(QMessageBox::Ok, &message);
        button(&manager, "&Remove")->click();
        QCOMPARE(message, QStringLiteral("Unable to remove a Network Profile that is currently in use."));
        QVERIFY(config()->network("Open"));
        QCOMPARE(listed(list), QStringList({"Clinic", "Open", "b-ward"}));

        // Edit renames; "&Done" hands back the current profile.
        list->setCurrentItem(list->findItems("b-ward", Qt::MatchExactly).first());
        answerNextDialog([&](QWidget *edit) {
            typeName(edit, "B ward");
            button(edit, "&Update")->click();
        });
        button(&manager, "&Edit")->click();
        // With its capital B the renamed profile moves from the last row to the first. It stays
        // the current one on the way, which is why chosenName() below gives "B ward" and not the
        // profile now in the last row.
        QCOMPARE(listed(list), QStringList({"B ward", "Clinic", "Open"}));
        answerNextDialog([&](QWidget *dialog) { button(dialog, "&Done")->click(); });
        QCOMPARE(manager.exec(), int(QDialog::Accepted));
        QCOMPARE(manager.chosenName(), QStringLiteral("B ward"));
    }

    void theCellChooserListsProfilesThenTheDialogs()
    {
        config()->createNetwork()->setName("ward");
        config()->createNetwork()->setName("Annex");
        NetworkDelegate delegate;
        delegate.updateList(config()->networkNames());
        // The two commands are appended after the sorted names and not sorted in with them: '<'
        // comes before the letters and would put them on top.
        QCOMPARE(delegate.items(), QStringList({"Annex", "Open", "ward", "<New...>", "<Manage...>"}));
    }

    void newInACellCreatesSelectsAndEditsTheProfile()
    {
        QStandardItemModel cells(1, 1);
        cells.setData(cells.index(0, 0), "Open");
        QTreeView view;
        view.setModel(&cells);
        NetworkDelegate delegate;
        delegate.updateList(config()->networkNames());
        // The view does not take ownership of the delegate, which stays a local of this test.
        view.setItemDelegate(&delegate);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QSignalSpy values(&delegate, &ListDelegate::valueChanged);

        view.edit(cells.index(0, 0));
        // The view has no other combo box, so the one found is the editor that edit() has just
        // opened in the cell.
        auto *box = view.findChild<QComboBox *>();
        QVERIFY(box);
        bool edited = false;
        answerNextDialog([&](QWidget *create) {
            typeName(create, "Theatre");
            button(create, "C&reate")->click();
            answerNextDialog([&](QWidget *edit) {
                edited = true;
                QCOMPARE(field(edit, "nameField")->text(), QStringLiteral("Theatre"));
                button(edit, "&Update")->click();
            });
        });
        // The dialogs come once the combo box's own event has returned.
        box->setCurrentIndex(box->findText("<New...>"));
        // Choosing the entry only schedules the dialogs, so nothing has been edited when
        // setCurrentIndex returns. QTRY_VERIFY then runs the event loop, in which both dialogs
        // come up and are answered.
        QVERIFY(!edited);
        QTRY_VERIFY(edited);
        QVERIFY(config()->network("Theatre"));
        // The editor is still open on the new profile, which was reported.
        QVERIFY(view.findChild<QComboBox *>() == box);
        QCOMPARE(box->currentText(), QStringLiteral("Theatre"));
        QCOMPARE(values.last().at(0).toString(), QStringLiteral("Theatre"));
        QCOMPARE(itemsOf(box), QStringList({"Open", "Theatre", "<New...>", "<Manage...>"}));
        // Goes through the whole series of reported values, not just the last. A command entry
        // reported even for a moment would be taken for the name of a profile.
        for (const QList<QVariant> &value : qAsConst(values))
            QVERIFY(!value.at(0).toString().startsWith('<'));
        delegate.setModelData(box, &cells, cells.index(0, 0));
        QCOMPARE(cells.data(cells.index(0, 0)).toString(), QStringLiteral("Theatre"));
    }

    void aCancelledDialogReportsTheFirstProfile()
    {
        config()->createNetwork()->setName("Annex");
        NetworkDelegate delegate;
        delegate.updateList(config()->networkNames());
        QWidget parent;
        QModelIndex none;
        // The editor is made without a view or a valid index, which is enough to test the choice
        // itself. The parent widget owns the box.
        auto *box = qobject_cast<QComboBox *>(delegate.createEditor(&parent, {}, none));
        QSignalSpy values(&delegate, &ListDelegate::valueChanged);
        DialogCounter dialogs;
        dialogs.cancelNext();
        box->setCurrentIndex(box->findText("<Manage...>"));
        QTRY_COMPARE(dialogs.shown, 1);
        QCOMPARE(box->currentText(), QStringLiteral("Annex"));
        // One report in all: choosing "<Manage...>" is not reported itself, only the fallback to
        // "Annex", the first name in the sorted list.
        QCOMPARE(values.count(), 1);
        QCOMPARE(values.first().at(0).toString(), QStringLiteral("Annex"));
    }

    void withoutProfilesNoDialogOpensAgain()
    {
        // The default ecosystem rows use "Open": free it first.
        for (EcosystemType *type : config()->ecosystemTypes())
            delete type;
        QVERIFY(config()->removeNetwork(config()->network("Open")));
        QVERIFY(config()->networkNames().isEmpty());

        NetworkDelegate delegate;
        delegate.updateList({});
        QCOMPARE(delegate.items(), QStringList({"<New...>", "<Manage...>"}));
        QWidget parent;
        QModelIndex none;
        auto *box = qobject_cast<QComboBox *>(delegate.createEditor(&parent, {}, none));
        // As the editor opens on a cell that names no profile.
        QStandardItemModel cells(1, 1);
        // "<New...>" is entry 0 here, and a combo box signals only a change of its index. It must
        // therefore not be current already when the loop chooses it, or no dialog would come up.
        delegate.setEditorData(box, cells.index(0, 0));
        QSignalSpy values(&delegate, &ListDelegate::valueChanged);
        for (const char *entry : {"<New...>", "<Manage...>"}) {
            DialogCounter dialogs;
            dialogs.cancelNext();
            box->setCurrentIndex(box->findText(entry));
            QTRY_COMPARE(dialogs.shown, 1);
            // A second dialog would have come up by now.
            QTest::qWait(200);
            // The counter answers a single dialog, so a second one would still be open and show up
            // here. It would come up if the box fell back to its first entry after the cancel, as
            // it does when there are profiles: without any, that entry is "<New...>" itself.
            QVERIFY(!QApplication::activeModalWidget());
            QCOMPARE(box->currentIndex(), -1);
        }
        QCOMPARE(values.count(), 0);
    }
};

// Q_OBJECT is used in a .cpp file here, so the moc output has to be included at the end, where the
// class is already complete.
SV_PAGE_TEST_MAIN(TestNetworkDialogs)
#include "tst_networkdialogs.moc"
