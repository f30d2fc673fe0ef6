#pragma once

#include <optional>

#include <QDialog>

#include "imexport/ImportRun.h"
#include "platform/ui/InputHold.h"

class QLabel;
class QProgressBar;
class QPushButton;

// "お持ちください！！": the progress of reading and checking an import, with
// its キャンセル. The cancel flag belongs to one step: every Start clears it, so
// a cancelled reading does not cancel the next try at once.
class TFormProgress : public QDialog, public IImportProgress
{
    Q_OBJECT
public:
    explicit TFormProgress(QWidget *parent = nullptr);
    ~TFormProgress() override;

    void Start(const QString &caption, int maximum) override;
    bool Step(int i) override;
    void Finish() override;

    bool Canceled() const { return m_canceled; }
    void BtnCancelClick();

    QLabel *LbCaption = nullptr;
    QProgressBar *ProgressBar1 = nullptr;
    QPushButton *BtnCancel = nullptr;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void placeOverOwner();
    int m_maximum = 100;
    int m_percent = 0;
    bool m_canceled = false;
    // Up from Start to Finish.
    std::optional<TInputHold::Bar> m_hold;
};
