/*
 * Lays out an information icon, a read-out text field, a check box and an Ok button in a grid, and
 * lets the caller set the text, hide the box and read its state.
 */
#include "warningmessage.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTextEdit>

WarningMessage::WarningMessage(QWidget *parent)
    : QDialog(parent), m_message(new QTextEdit(this)), m_again(new QCheckBox(this))
{
    setWindowTitle(QStringLiteral("Sitrova"));
    auto *icon = new QLabel(this);
    const int extent = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation, nullptr, this).pixmap(extent));
    icon->setAlignment(Qt::AlignTop | Qt::AlignHCenter);

    m_message->setObjectName(QStringLiteral("warningMessage"));
    m_message->setMinimumSize(56, 42);
    m_message->resize(320, 240);
    m_again->setObjectName(QStringLiteral("againCheckBox"));
    m_again->setText(QStringLiteral("Show this message again"));
    // Starts checked, so showAgain() returns true unless the user clears it. Hiding the box does
    // not change its state.
    m_again->setChecked(true);
    auto *ok = new QPushButton(QStringLiteral("&Ok"), this);
    ok->setObjectName(QStringLiteral("okPushButton"));
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    auto *grid = new QGridLayout(this);
    grid->addWidget(icon, 0, 0, Qt::AlignTop);
    grid->addWidget(m_message, 0, 1);
    grid->addWidget(m_again, 1, 1, Qt::AlignTop);
    grid->addWidget(ok, 2, 0, 1, 2, Qt::AlignHCenter);
    // The other columns and rows keep a stretch of 0, so the text field takes all spare room when
    // the dialog grows.
    grid->setColumnStretch(1, 42);
    grid->setRowStretch(0, 42);
    ok->setFocus();
}

void WarningMessage::setMessage(const QString &text)
{
    // Plain text, so markup in a message appears literally.
    m_message->setPlainText(text);
}

void WarningMessage::setShowAgainVisible(bool visible)
{
    m_again->setVisible(visible);
}

bool WarningMessage::showAgain() const
{
    return m_again->isChecked();
}
