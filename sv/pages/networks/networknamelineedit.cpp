/*
 * Checks each typed name against the configuration's profiles and reports the result by colour and
 * signal.
 */
#include "networknamelineedit.h"

#include "document/config.h"
#include "networkprofiles.h"
#include "pagekit/pagemodel.h"

NetworkNameLineEdit::NetworkNameLineEdit(const QString &initialName, QWidget *parent)
    : QLineEdit(initialName, parent), m_initialName(initialName)
{
    // textEdited comes from the user's edits only; a setText() isn't checked.
    connect(this, &QLineEdit::textEdited, this, &NetworkNameLineEdit::validateName);
}

void NetworkNameLineEdit::validateName(const QString &potential)
{
    Config *config = PageModel::config();
    // The name the field started with stays valid even if a profile has it.
    const bool valid = potential == m_initialName || !config || !config->network(potential);
    if (valid) {
        setPalette(QPalette());
    } else {
        QPalette red = palette();
        red.setBrush(QPalette::All, QPalette::Text, QBrush(Qt::red, Qt::SolidPattern));
        setPalette(red);
    }
    emit nameValidityChanged(valid);
}
