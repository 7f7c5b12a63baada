#pragma once
// The sample taxpayer the review tools add to a scratch program folder: taxpayer 3702001001 with
// an invoice database, the administrator and operator 001 (password 123456) holding every invoice
// right and the declaration right, an open declaration batch; and a second taxpayer.
#include "qx/ProgramFolder.h"
#include "qx/common/DataModules.h"
#include "qx/common/InvoiceCommon.h"
#include "qx/db/Db.h"

#include <QFile>
#include <stdexcept>

namespace qx::tools {

inline void addSampleTaxpayer() {
    db::Connection &c = common::DM_DB->AC_CON();
    db::Query(c, QStringLiteral("insert into R_TAXPAYER (RTP_ID,RTP_NAME,RTP_FINTYPE,RTP_LEVYTYPE) values ('3702001001','Zelbar示例商贸有限公司','1','0')")).exec();
    db::Query(c, QStringLiteral("insert into U_USERS (U_USERNAME,U_PASSWD,RTP_ID) values ('admin','','3702001001')")).exec();
    db::Query(c, QStringLiteral("insert into R_TAXPAYER (RTP_ID,RTP_NAME) values ('3702009876','Zelbar第二测试企业')")).exec();
    const QString inv = programPath(QStringLiteral("DB/Tax_Invoice_3702001001.db"));
    if (!QFile::copy(common::emptyInvoiceDbPath(), inv)) throw std::runtime_error("the sample invoice database cannot be made");
    db::Connection ic;
    ic.open(inv, common::invoiceDbKey());
    db::Query(ic, QStringLiteral("update U_USER set RTP_ID='3702001001' where U_USERID='admin'")).exec();
    db::Query q(ic, QStringLiteral("insert into U_USER (U_USERID,U_USERNAME,U_PASSWD,U_USERTYPE,U_USERSTATUS,RTP_ID) "
                                   "values ('001','张会计',:P,'1','0','3702001001')"));
    q.bind(QStringLiteral("P"), common::hashOperatorPassword(QStringLiteral("123456"))).exec();
    // The operator holds every invoice right, so the panel shows all its edition has, and the
    // declaration right "020".
    db::Query(ic, QStringLiteral("insert into U_RIGHT (U_USERID,U_MENUID) select '001',U_MENUID from U_MENU")).exec();
    // An open declaration batch, so the declarations icon opens the panel.
    db::Query(c, QStringLiteral("insert into D_RTPBATCH (RTP_ID,DH_BATCHID,IFEXP,ZBTAX_DATE,EXP_MONTH,SBFS) "
                                "values ('3702001001','000000000000001','0','2024-03-01','2024-3','0')")).exec();
}

}  // namespace qx::tools
