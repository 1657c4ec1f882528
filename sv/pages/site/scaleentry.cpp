/*
 * Offers the buttons for loading a drawing and setting the scale, and a field for the radius of
 * influence. The panel does not write to the area: it emits what the user asked for and reads the
 * result back from the area it watches. Changes made elsewhere reach the field and the unit label
 * by the same signals.
 */
#include "scaleentry.h"

#include "pagekit/themeicon.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

#include <cmath>

static QToolButton *panelButton(const QString &iconName, const QString &text)
{
    auto *button = new QToolButton;
    button->setIcon(themeIcon(iconName));
    button->setIconSize(QSize(48, 48));
    button->setText(text);
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setAutoRaise(true);
    button->setFixedWidth(168);
    return button;
}

ScaleEntry::ScaleEntry(QWidget *parent)
    : QWidget(parent), m_setScale(panelButton(QStringLiteral("zoom-original"), QStringLiteral("Set Scale"))),
      m_influence(new QLineEdit), m_units(new QLabel(QStringLiteral("ft")))
{
    setWindowTitle(QStringLiteral("Scale Entry"));
    QToolButton *load = panelButton(QStringLiteral("insert-image"), QStringLiteral("Load Site Map"));
    load->setObjectName(QStringLiteral("loadSiteMapButton"));
    m_setScale->setObjectName(QStringLiteral("setScaleButton"));
    m_setScale->setCheckable(true);
    m_influence->setObjectName(QStringLiteral("influenceEdit"));
    m_influence->setAlignment(Qt::AlignRight);
    m_units->setObjectName(QStringLiteral("unitsLabel"));

    auto *grid = new QGridLayout(this);
    grid->addWidget(load, 0, 0, 1, 2);
    grid->addWidget(m_setScale, 1, 0, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Radius of Influence:")), 2, 0, 1, 2);
    grid->addWidget(m_influence, 3, 0);
    grid->addWidget(m_units, 3, 1);
    grid->setRowStretch(4, 1);

    connect(load, &QToolButton::released, this, &ScaleEntry::loadDrawing);
    connect(m_setScale, &QToolButton::toggled, this, &ScaleEntry::setSettingScale);
    connect(m_influence, &QLineEdit::editingFinished, this, &ScaleEntry::influenceEditingFinished);
}

QString ScaleEntry::units() const
{
    return m_units->text();
}

void ScaleEntry::setUnits(const QString &units)
{
    m_units->setText(units);
}

void ScaleEntry::watch(Area *area)
{
    // The former area must be let go first, or its changes would go on refreshing the panel.
    if (m_area)
        disconnect(m_area, nullptr, this, nullptr);
    m_area = area;
    if (!area)
        return;
    connect(area, &Area::scaleChanged, this, &ScaleEntry::updateRadiusFromArea);
    connect(area, &Area::radiusChanged, this, &ScaleEntry::updateRadiusFromArea);
    connect(area, &Area::unitNameChanged, this, &ScaleEntry::setUnits);
    setUnits(area->unitName());
    updateRadiusFromArea();
}

void ScaleEntry::finalizeSceneLength()
{
    // Emits setSettingScale(false) through the toggled signal, but only if the button was checked.
    m_setScale->setChecked(false);
}

void ScaleEntry::influenceEditingFinished()
{
    // Not a number (NaN included) counts as 0; the radius stays between 1 and 100.
    const qreal typed = m_influence->text().trimmed().toDouble();
    // "abc" reads as 0 and becomes 1, and 250 becomes 100. NaN needs its own test: comparisons
    // with it are false, so qMin would pick 100 and the field would jump to the largest radius.
    const qreal influence = std::isnan(typed) ? 1.0 : qMax(qreal(1), qMin(typed, qreal(100)));
    // Directly connected receivers have stored the radius when this returns, so the refresh below
    // reads the new value.
    emit influenceChanged(influence);
    // Shows what was kept, also when the area's radius stayed the same.
    updateRadiusFromArea();
}

void ScaleEntry::updateRadiusFromArea()
{
    // setText does not emit editingFinished, so the refresh does not start another edit.
    if (m_area)
        m_influence->setText(QString::number(m_area->radiusOfInfluence(), 'g', 6));
}
