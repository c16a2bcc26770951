/*
 * Shows a title and a thin accent-coloured progress bar for a download, and keeps the last
 * fraction set so callers can read it back. The dialog starts in the busy state until setFraction
 * receives a value.
 */
#include "screens/updates/UpdateProgressDialog.h"

#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

#include "services/locale/L.h"
#include "widgets/kit/style/Accent.h"
#include "widgets/kit/style/KitStyle.h"
#include "widgets/kit/text/Label.h"

namespace {
// The bar's resolution: a fraction maps to thousandths, so 0.4567 shows as 456.
constexpr int barSteps = 1000;
}

UpdateProgressDialog::UpdateProgressDialog(const QString& language, QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    const int pad = KitStyle::dialogPadding;
    layout->setContentsMargins(pad, pad, pad, pad);
    layout->setSpacing(18);
    QLabel* title =
        Kit::label(L::byCode(language, Texts::upd_downloading), KitStyle::dialogTitlePx, Qt::white, 600, this);
    title->setWordWrap(true);
    layout->addWidget(title);
    m_bar = new QProgressBar(this);
    m_bar->setTextVisible(false);
    m_bar->setFixedHeight(6);
    m_bar->setStyleSheet(
        QStringLiteral("QProgressBar { background: rgba(255,255,255,30); border: none; border-radius: 3px; }"
                       "QProgressBar::chunk { background: %1; border-radius: 3px; }")
            .arg(Kit::accent(parent).name()));
    layout->addWidget(m_bar);
    setFraction(std::nullopt);
    setMinimumWidth(KitStyle::dialogWidth - 2 * 24);
}

void UpdateProgressDialog::setFraction(std::optional<double> fraction)
{
    m_fraction = fraction;
    if (!fraction) {
        // A busy bar: no value while nothing is known.
        m_bar->setRange(0, 0);
        return;
    }
    m_bar->setRange(0, barSteps);
    // Clamped first, so 1.2 shows as a full bar (1000) and -0.1 as an empty one, while m_fraction
    // keeps the unclamped value.
    m_bar->setValue(int(std::clamp(*fraction, 0.0, 1.0) * barSteps));
}
