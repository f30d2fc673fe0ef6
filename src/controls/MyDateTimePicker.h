#pragma once

#include <QDate>
#include <QWidget>

class QCheckBox;
class QDateEdit;

// A date picker with a tick box: ticked, its date is a condition; unticked,
// the date stays shown (greyed) and counts for nothing. Only real dates can
// be picked or typed.
class TMyDateTimePicker : public QWidget
{
    Q_OBJECT
public:
    explicit TMyDateTimePicker(const QString &caption, QWidget *parent = nullptr);

    bool checked() const;
    void setChecked(bool checked);
    QDate date() const;
    void setDate(const QDate &date);
    // The box takes its date when it is left, and a button takes no focus
    // from it: what is typed there is taken now (changed() follows), or
    // refused with the reason (false; the box has the focus).
    bool takeTypedDate();

    QCheckBox *checkBox() const { return m_check; }
    QDateEdit *dateEdit() const { return m_edit; }

signals:
    // The date or the tick changed (also the picker's calendar closing).
    void changed();

private:
    QCheckBox *m_check;
    QDateEdit *m_edit;
};
