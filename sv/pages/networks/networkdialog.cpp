/*
 * Builds the frame of the profile dialogs when run() is first called: the subclass's form on top,
 * accept and cancel below. A canAccept(false) from the form disables the accept button. Accepting
 * just closes the dialog with accepted(); the subclass ties its applyForm() to that signal.
 */
#include "networkdialog.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

NetworkDialog::NetworkDialog(const QString &title, const QString &acceptText) : m_acceptText(acceptText)
{
    setWindowTitle(title);
}

int NetworkDialog::run()
{
    // Built here and not in the constructor, because createForm() is pure virtual and the subclass
    // doesn't exist yet at that point.
    if (!layout()) {
        setLayout(buildLayout());
        // Never smaller than the form needs, whatever size the dialog asked for.
        setMinimumSize(minimumSize().expandedTo(layout()->minimumSize()));
        resize(size().expandedTo(sizeHint()));
    }
    return exec();
}

QLayout *NetworkDialog::buildLayout()
{
    auto *column = new QVBoxLayout;
    column->addLayout(createForm());
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *accept = new QPushButton(m_acceptText, this);
    accept->setObjectName(QStringLiteral("acceptButton"));
    accept->setDefault(true);
    connect(accept, &QPushButton::released, this, &QDialog::accept);
    connect(this, &NetworkDialog::canAccept, accept, &QPushButton::setEnabled);
    buttons->addWidget(accept);
    auto *cancel = new QPushButton(QStringLiteral("&Cancel"), this);
    connect(cancel, &QPushButton::released, this, &QDialog::reject);
    buttons->addWidget(cancel);
    column->addLayout(buttons);
    return column;
}
