#include "imexport/FormProgress.h"

#include <algorithm>
#include <cmath>

#include <QCloseEvent>
#include <QCoreApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

TFormProgress::TFormProgress(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("お持ちください！！"));
    // While a step runs only its キャンセル is heard: a click on the import
    // window would start another step inside this one. The windows under it
    // are held (TInputHold), not blocked, so that what is pressed on them is
    // said, not thrown away.
    auto *v = new QVBoxLayout(this);
    LbCaption = new QLabel(this);
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setRange(0, 100);
    BtnCancel = new QPushButton(QStringLiteral("キャンセル"), this);
    v->addWidget(LbCaption);
    v->addWidget(ProgressBar1);
    v->addWidget(BtnCancel, 0, Qt::AlignHCenter);
    connect(BtnCancel, &QPushButton::clicked, this, &TFormProgress::BtnCancelClick);
    resize(320, 120);
}

void TFormProgress::Start(const QString &caption, int maximum)
{
    m_maximum = maximum;
    m_percent = 0;
    m_canceled = false;
    LbCaption->setText(caption);
    BtnCancel->setText(QStringLiteral("キャンセル"));
    BtnCancel->setEnabled(true);
    ProgressBar1->setValue(0);
    placeOverOwner();
    if (!m_hold)
        m_hold.emplace(this);
    show();
    QCoreApplication::processEvents();
}

void TFormProgress::placeOverOwner()
{
    // Shown while its owner may still be hidden (the own format is read before
    // the import window opens), the dialog would be placed at the screen's
    // corner: it goes over the nearest window the user sees, or the screen's
    // middle when there is none.
    QWidget *owner = parentWidget();
    while (owner && !owner->window()->isVisible())
        owner = owner->parentWidget();
    const QRect area = owner ? owner->window()->frameGeometry()
                       : screen()                      ? screen()->availableGeometry()
                                                       : QRect();
    if (area.isEmpty())
        return;
    QRect frame = frameGeometry();
    frame.moveCenter(area.center());
    move(frame.topLeft());
}

bool TFormProgress::Step(int i)
{
    if (m_maximum > 0) {
        const int percent = int(double(i) / m_maximum * 100.0 + 0.5);
        if (percent != m_percent) {
            m_percent = percent;
            ProgressBar1->setValue(std::clamp(percent, 0, 100));
            // Only here, once per percent, so that a long file is not slowed by painting.
            QCoreApplication::processEvents();
        }
    }
    return m_canceled;
}

void TFormProgress::Finish()
{
    hide();
    m_hold.reset();
}

TFormProgress::~TFormProgress()
{
    m_hold.reset();
}

void TFormProgress::BtnCancelClick()
{
    m_canceled = true;
    BtnCancel->setText(QStringLiteral("停止"));
    BtnCancel->setEnabled(false);
}

void TFormProgress::closeEvent(QCloseEvent *event)
{
    m_canceled = true;
    event->ignore();
}
