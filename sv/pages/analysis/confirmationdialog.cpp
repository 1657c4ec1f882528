/*
 * Supplies the parts of a question, a message label and a row of buttons, for derived dialogs to
 * lay out, and ends the modal run with one of three codes. Accept uses QDialog's own way, skip and
 * cancel call done with their values. RenameDialog also follows its line edit, so the name can be
 * read after the run.
 */
#include "confirmationdialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

ConfirmationDialog::ConfirmationDialog(const QString &message, const QString &acceptText, bool withSkip,
                                       QWidget *parent)
    : QDialog(parent), m_message(message), m_acceptText(acceptText), m_withSkip(withSkip)
{
}

QWidget *ConfirmationDialog::messageLabel()
{
    auto *label = new QLabel(m_message, this);
    label->setTextFormat(Qt::PlainText);
    return label;
}

QLayout *ConfirmationDialog::buttonsRow()
{
    auto *row = new QHBoxLayout;
    row->addStretch();
    auto *accept = new QPushButton(m_acceptText, this);
    // Return presses this button, also from the line edit of RenameDialog.
    accept->setDefault(true);
    connect(accept, &QPushButton::released, this, &QDialog::accept);
    row->addWidget(accept);
    if (m_withSkip) {
        auto *skip = new QPushButton(QStringLiteral("&Skip"), this);
        connect(skip, &QPushButton::released, this, [this] { done(Skipped); });
        row->addWidget(skip);
    }
    auto *cancelButton = new QPushButton(QStringLiteral("&Cancel"), this);
    connect(cancelButton, &QPushButton::released, this, &ConfirmationDialog::cancel);
    row->addWidget(cancelButton);
    return row;
}

void ConfirmationDialog::cancel()
{
    // QDialog's own Rejected is 0, the same as Skipped, so cancel needs a code of its own.
    done(Cancelled);
}

// Escape comes in here; the base version would end with 0 and count as a skip.
void ConfirmationDialog::reject()
{
    cancel();
}

RenameDialog::RenameDialog(const QString &name, bool withSkip, QWidget *parent)
    : ConfirmationDialog(QStringLiteral("Please enter a new name:"), QStringLiteral("&Rename"), withSkip, parent),
      m_name(name)
{
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(messageLabel());
    auto *edit = new QLineEdit(name, this);
    edit->setObjectName(QStringLiteral("nameEdit"));
    edit->setMinimumWidth(256);
    edit->selectAll();
    connect(edit, &QLineEdit::textEdited, this, &RenameDialog::updateName);
    layout->addWidget(edit);
    layout->addLayout(buttonsRow());
}

void RenameDialog::updateName(const QString &name)
{
    m_name = name;
}
