// The system-management panel: items by right and what each of them opens.
#include "qx/main/SysManaNav.h"

#include "qx/common/FormCatalogue.h"
#include "qx/common/InvoiceTrans.h"
#include "qx/common/Trans.h"
#include "qx/main/MainFrm.h"
#include "qx/main/ShellHooks.h"
#include "qx/ui/Dialogs.h"
#include "shell/EditionSeam.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace qx::main {

// Builds the items first, so buttons and RightMap exist before SetUserRight or SetIsFPYH is
// called.
TFrm_SysManaNav::TFrm_SysManaNav(QWidget *owner, common::TInvoiceTrans *invoice, common::TUserRight *rights,
                                 common::TTrans *trans, Edition edition)
    : TNavPanel(owner, edition), InvoiceTrans(invoice), UserRight(rights), Trans(trans) {
    setObjectName(QStringLiteral("Frm_SysManaNav"));
    setWindowTitle(QStringLiteral("系统管理"));
    buildItems();

    auto *title = new QLabel(QStringLiteral("系统管理"), content);
    QFont tf = title->font();
    tf.setPixelSize(22);
    tf.setBold(true);
    title->setFont(tf);
    title->setStyleSheet(QStringLiteral("color: #1d3355;"));
    auto *picture = new QLabel(content);
    picture->setPixmap(shellPicture(QString(), 2));
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(28, 20, 28, 20);
    layout->addWidget(title);
    layout->addSpacing(24);
    layout->addWidget(picture);
    layout->addStretch(1);
    content->setAttribute(Qt::WA_StyledBackground);
    // The ID selector matches only the widget named navContent, and WA_StyledBackground makes a
    // plain widget paint that style-sheet background.
    content->setStyleSheet(QStringLiteral("#navContent { background: #ffffff; }"));
}

// Each table entry pairs a caption with the right code that enables it and the member function its
// click runs.
void TFrm_SysManaNav::buildItems() {
    struct Item {
        const char *caption;
        const char *right;  // empty: no right needed
        void (TFrm_SysManaNav::*handler)();
        // Items that do not give an edition are shown in both.
        InEdition edition = InEdition::Both;
    };
    struct Group {
        const char *caption;
        std::vector<Item> items;
    };
    const Group groups[] = {
        {"用户管理",
         {{"操作员维护", "015", &TFrm_SysManaNav::operatorClick}, {"权限分配", "016", &TFrm_SysManaNav::rightsClick}}},
        {"系统设置维护", {{"系统设置", "017", &TFrm_SysManaNav::manaClick}}},
        {"密码维护", {{"修改密码", "", &TFrm_SysManaNav::passwordClick}}},
        {"数据导出",
         {{"当期数据介质导出", "018", &TFrm_SysManaNav::currentExpClick},
          {"历史数据介质导出", "019", &TFrm_SysManaNav::historyExpClick}}},
        {"其他", {{"锁定客户端操作", "", &TFrm_SysManaNav::lockClick}}},
        {"业务字典管理", {{"发票开具业务字典管理", "021", &TFrm_SysManaNav::dictionaryClick}}},
    };
    // A group exists when the edition shows one of its items.
    for (const Group &g : groups) {
        // The group is created on its first shown item, so a group whose items are all left out by
        // the edition never appears.
        int index = -1;
        for (const Item &i : g.items) {
            if (!shows(i.edition)) continue;
            if (index < 0) index = groupBar->addGroup(QString::fromUtf8(g.caption));
            // The handler is captured by value, so the button runs it later through a pointer to
            // member on this panel.
            QPushButton *b = groupBar->addItem(index, QString::fromUtf8(i.caption), [this, h = i.handler] { (this->*h)(); });
            // Only items with a right code enter RightMap. Password and lock are never disabled by
            // SetUserRight.
            if (*i.right) RightMap.insert(QString::fromLatin1(i.right), b);
        }
    }
}

// Disables every right-bound item, then enables those whose menu ID the user holds. With no
// UserRight, every right-bound item stays disabled.
void TFrm_SysManaNav::SetUserRight() {
    for (QPushButton *b : std::as_const(RightMap)) b->setEnabled(false);
    if (UserRight)
        for (const common::TMENU &m : UserRight->MENU)
            if (QPushButton *b = RightMap.value(m.U_MENUID)) b->setEnabled(true);
    // Must follow the enabling: each group is hidden when none of its items is enabled.
    for (int g = 0; g < groupBar->groupCount(); ++g) groupBar->setGroupHidden(g, !groupBar->hasEnabledItem(g));
}

// Acts only when IsFPYH is false, hiding three groups; it never shows them again.
void TFrm_SysManaNav::SetIsFPYH() {
    if (IsFPYH) return;
    for (const QString &g : {QStringLiteral("用户管理"), QStringLiteral("其他"), QStringLiteral("业务字典管理")})
        groupBar->setGroupHidden(groupBar->groupIndex(g), true);
}

void TFrm_SysManaNav::operatorClick() {
    openForm(QStringLiteral("操作员维护"), QStringLiteral("TFrm_InvMana_CZYWH"));
}

void TFrm_SysManaNav::rightsClick() {
    // Items of functions this build does not have are not offered for granting.
    openForm(QStringLiteral("权限分配"), QStringLiteral("TFrm_InvMana_QXGL"),
             {{QStringLiteral("leftOutMenus"), edition::menusLeftOut()}});
}

void TFrm_SysManaNav::manaClick() {
    // The settings belong to the administrator; an operator of type "1" may not change them.
    if (!UserRight || UserRight->USERTYPE == QLatin1String("1")) {
        ui::dialogs().warn(QStringLiteral("该功能只有系统管理员（admin）可以维护！"));
        return;
    }
    openForm(QStringLiteral("系统设置"), QStringLiteral("TFrm_Mana"), {{QStringLiteral("isFPYH"), IsFPYH}}, false);
}

void TFrm_SysManaNav::passwordClick() {
    // An invoice login changes the password of its user ID, the declaration side that of the
    // taxpayer number; a missing context gives an empty name.
    const QString user = IsFPYH ? (UserRight ? UserRight->USERID : QString()) : (Trans ? Trans->GetQYBH() : QString());
    openForm(QStringLiteral("修改密码"), QStringLiteral("Tfm_MDFPS"),
             {{QStringLiteral("userName"), user}, {QStringLiteral("invoiceLogin"), IsFPYH}});
}

void TFrm_SysManaNav::currentExpClick() {
    openForm(QStringLiteral("当期数据介质导出"), QStringLiteral("TFrm_CurrentTransDataExp"),
             {{QStringLiteral("isFPYH"), IsFPYH}});
}

void TFrm_SysManaNav::historyExpClick() {
    openForm(QStringLiteral("历史数据介质导出"), QStringLiteral("TFrm_TRANSDATAEXPTMP"));
}

// Hands the panel's three contexts to each form it opens.
void TFrm_SysManaNav::addContexts(common::OpenState &state) const {
    state.trans = Trans;
    state.invoice = InvoiceTrans;
    state.rights = UserRight;
}

void TFrm_SysManaNav::lockClick() {
    // The lock question comes first; only its OK leads to the lock box.
    openForm(QStringLiteral("锁定客户端操作"), QStringLiteral("Tfm_SDQRY"));
}

void TFrm_SysManaNav::dictionaryClick() {
    openForm(QStringLiteral("发票开具业务字典管理"), QStringLiteral("Tfm_DICTIONARY"));
}

}  // namespace qx::main
