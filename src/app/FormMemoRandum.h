#pragma once

#include <QRect>
#include <QWidget>

#include "engine/Book.h"
#include "engine/TextFile.h"

class QAction;
class QLabel;
class QMenuBar;
class QPlainTextEdit;

// The book's notepad "メモ帳": free text kept in "MemoRandum.txt" in the book's
// folder, or inside the encrypted database of a book with a data password
// (BookNotepad.h), written when the window closes and only when the user
// changed the text, in the encoding the file had, each line not typed in
// kept byte for byte with its own line end. A character typed that the
// file's Shift-JIS lacks is asked about before the file becomes UTF-8. The
// file is the user's as much as the program's: one that is not text (bad
// bytes, another program's data) is shown read-only as far as it reads, one
// too large to edit is not loaded, one its user made read-only is shown
// read-only, and none of them is ever written.
class TFormMemoRandum : public QWidget
{
    Q_OBJECT
public:
    // The notepad of the book's open book, its font and place kept in the
    // book's user settings.
    explicit TFormMemoRandum(const TBook &book, QWidget *owner = nullptr);
    ~TFormMemoRandum() override;

    // The book's notepad file (empty without an open book); a protected book
    // keeps the text in its database instead.
    QString MemoFilePath() const;
    // 開く and 名前を付けて保存 with a chosen path (the book's file is not touched).
    bool OpenFile(const QString &path);
    bool SaveFileAs(const QString &path);
    // Writes the text to the book's file when the user changed it; false
    // with message set when it could not be written.
    bool SaveToBook(QString *message = nullptr);
    // Asks before a Shift-JIS file would be written as UTF-8 because of a
    // character typed that Shift-JIS lacks, naming it; false for いいえ.
    bool AgreeToEncoding();
    // Whether the notepad only shows its file (which it would not write back
    // as it was); notice() says why.
    bool readOnly() const { return m_readOnly; }
    QString notice() const;
    void ChooseFont();
    void SavePlacement();

    QLabel *LbNotice = nullptr;
    QPlainTextEdit *Memo1 = nullptr;
    QMenuBar *MenuBar = nullptr;
    QAction *EditCut1 = nullptr;
    QAction *EditCopy1 = nullptr;
    QAction *EditPaste1 = nullptr;
    QAction *EditSelectAll1 = nullptr;
    QAction *EditUndo1 = nullptr;
    QAction *EditDelete1 = nullptr;
    QAction *FontEdit1 = nullptr;
    QAction *FileOpen1 = nullptr;
    QAction *FileSaveAs1 = nullptr;

protected:
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    TBook m_book;
    // How the book's file holds its text, kept for the writing.
    TTextForm m_form;
    // The text as shown after reading or the last writing: closing writes
    // only when the text differs from it.
    QString m_kept;
    bool m_readOnly = false;
    bool changed() const;
    void loadBookNotepad();
    void showReadOnly(const QString &why);
    QRect m_normal;
    bool m_placing = false;
    void applyFont();
    void restorePlacement();
    void rememberNormal();
};
