#pragma once

#include <QObject>

class QAction;
class QToolBar;
class TFrameDeru;

// The bar of line actions over a journal page's detail grid (保存, 登録,
// 挿入, 取消, 削除, 元に戻す, 全取消, 移動, ジャンプ) with the page's F12
// and F4 keys: what each does to the page's lines, and which of them the
// lines allow now.
class TDeruLineActions : public QObject
{
    Q_OBJECT
public:
    explicit TDeruLineActions(TFrameDeru &page);

    // The bar, in the page's detail panel.
    void Build();
    // What each action does.
    void Wire();
    // Each action enabled as the lines allow it now; 移動 checked in move mode.
    void Update();

    QToolBar *TlBarDBNav = nullptr;
    QAction *DataSetApplyUpdates1 = nullptr;
    QAction *DataSetPost1 = nullptr;
    QAction *DataSetInsert1 = nullptr;
    QAction *DataSetCancel1 = nullptr;
    QAction *DataSetDelete1 = nullptr;
    QAction *DataSetUndo1 = nullptr;
    QAction *DataSetCancelUpdates1 = nullptr;
    QAction *ActionMove = nullptr;
    QAction *ActionJump = nullptr;

private:
    TFrameDeru &m_page;
};
