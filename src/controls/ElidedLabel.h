#pragma once

#include <QLabel>

// A one-line label that may be narrower than its text: it then shows the
// beginning of the text followed by "…"; text() is always the whole text. Meant for names in a heading, where the
// heading must not force its window wider for a long name.
class TElidedLabel : public QLabel
{
    Q_OBJECT
public:
    explicit TElidedLabel(QWidget *parent = nullptr);

    // The text as drawn at the present width.
    QString shownText() const;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
};
