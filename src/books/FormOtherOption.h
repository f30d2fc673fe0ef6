#pragma once

#include <optional>

#include <QDialog>
#include <QFont>
#include <QColor>

#include "engine/Book.h"
#include "engine/BookOpener.h"
#include "pagekit/PageNo.h"
#include "controls/NumberSpin.h"

class QCheckBox;
class QLineEdit;
class TFrameBtn;
class TColorBtn;

// "その他の設定": program-wide choices of the per-user store: the display font,
// hints, the main window's view style and tab images, the first mode of the
// choice lists, the folder for new books and the automatic backup. Nothing is
// stored before OK.
class TFormOtherOption : public QDialog
{
    Q_OBJECT
public:
    // Reads and writes the settings of book. running is what the running
    // window shows, to tell whether a new view style waits for the next start
    // (null without a window: nothing is said).
    TFormOtherOption(const TBook &book, TBookOpener *books, const TWindowLook *running, QWidget *parent = nullptr);
    ~TFormOtherOption() override;

    // The choices are the buttons' latched state (down()), by mouse or keys.
    TFrameBtn *FrBtnFont = nullptr;          // the font and its colour
    TFrameBtn *FrBtnNoHint = nullptr;        // goes down and up again
    TFrameBtn *FrBtnStylePage = nullptr;     // one of the two is down
    TFrameBtn *FrBtnStyleMenu = nullptr;
    QCheckBox *CkBxTabImage = nullptr;
    TFrameBtn *FrBtnKakikataRead = nullptr;  // one of the two is down
    TFrameBtn *FrBtnKakikataAuto = nullptr;
    QLineEdit *JvDEDefaultDataPlace = nullptr;
    QLineEdit *JvDEAutoBackUpPlace = nullptr;
    TSpinNumber *SpinEdit1 = nullptr;           // backup generations, 0 to 20
    TColorBtn *ShapeBtnOK = nullptr;
    TColorBtn *ShapeBtnCancel = nullptr;
    QFont FontDialogFont;
    QColor FontDialogColor;

    void FrBtnFontClick();
    void FrBtnStylePageClick();
    // Stores everything and closes with OK; a failed write keeps the dialog.
    void ShapeBtnOKClick();

    // The automatic backup's folder when none is chosen: under the data place.
    static QString DefaultBackUpPlace(const QString &dataPlace);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    TBook m_book;
    TBookOpener *m_books = nullptr;
    std::optional<TWindowLook> m_running;
};
