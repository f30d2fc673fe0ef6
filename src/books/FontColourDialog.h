#pragma once

#include <QColor>
#include <QDialog>
#include <QFont>

class QComboBox;
class QFontDialog;
class QLabel;

// "フォントの変更": the font of the program's pages with its colour, as the
// option "１．表示する文字の色、大きさを変更" promises. Qt's font dialog has no
// colour; it is shown here inside this dialog, with the colour list under
// it and a sample of both.
class TFontColourDialog : public QDialog
{
    Q_OBJECT
public:
    TFontColourDialog(const QFont &font, const QColor &colour, QWidget *parent = nullptr);

    QFontDialog *FontDialog = nullptr;
    QComboBox *CmbColour = nullptr; // "色"
    QLabel *LbSample = nullptr;

    QFont selectedFont() const;
    QColor selectedColour() const;

    // The colours offered: the sixteen basic colours, by name.
    static const QList<QPair<QString, QColor>> &colours();

private:
    void showSample();
};
