#!/usr/bin/env python3
"""Writes the template sources of the enterprise income tax returns into resources/cll/:
QYSDSHJA.json (annual settlement A, 17 sheets), QYSDSHJB.json (annual settlement B),
DEnterpriseCZ.json (prepayment A) and D_EnterpriseHD.json (prepayment B).

Conventions every sheet follows: column A (hidden) holds the sheet number on stored rows, the
last column (cols) holds the row statement, the column before it (cols - 1) the region markers.
A table's total lines follow from the numbering of its lines (line_parts): they add up their
parts and are computed cells, locked and shaded, as the registration sheets' totals are.
Run it again after a change here and commit the sources it writes."""
import json, os, re, sys

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.normpath(os.path.join(HERE, '..', '..', '..', 'resources', 'cll'))


def L(c):
    s = ''
    while c:
        c, r = divmod(c - 1, 26)
        s = chr(65 + r) + s
    return s


STYLES = {
    "title": {"font": {"family": "黑体", "size": 15, "bold": True}, "align": "center"},
    "unit": {"align": "right", "font": {"size": 9}},
    "label": {"align": "right"},
    "field": {"align": "left", "border": {"bottom": "thin"}},
    "date": {"align": "center", "border": {"bottom": "thin"}, "numType": "date", "dateStyle": 22},
    "head": {"font": {"bold": True}, "align": "center", "valign": "center", "wrap": True, "border": "thin",
             "background": "#E8E8E8"},
    "item": {"align": "left", "border": "thin", "wrap": True},
    "line": {"align": "center", "border": "thin"},
    "money": {"align": "right", "border": "thin", "numType": "number", "decimals": 2},
    "rate": {"align": "right", "border": "thin", "numType": "number", "decimals": 4},
    "calc": {"base": "money", "background": "#E0E0E0"},
    "calcRate": {"base": "rate", "background": "#E0E0E0"},
    "filled": {"base": "field", "background": "#E0E0E0"},
    "filledText": {"base": "text", "background": "#E0E0E0"},
    "filledLine": {"base": "line", "background": "#E0E0E0"},
    "text": {"align": "left", "border": "thin"},
    "note": {"font": {"size": 9, "color": "#606060"}, "align": "left", "wrap": True, "valign": "top"},
}
# Room in pixels: a character of the title's 15-point font, a date of the header, the widest
# sheet that shows whole beside the form's side panel on a 1024-pixel screen.
TITLE_PX = 21
DATE_ROOM = 110
SCREEN_ROOM = 760


def text_width(text, px):
    """The width a text takes in a font whose full-width characters are px wide (others half)."""
    return sum(px if ord(ch) > 0x2e80 else (px + 1) // 2 + 1 for ch in text)


EDIT_NUM = {"type": "editable", "sign": 1, "dataType": 2}
EDIT_TEXT = {"type": "editable", "dataType": 1, "limit": 100}
LOCK = {"type": "locked"}
MX = "D_ENTERPRISEMX"


class Sheet:
    def __init__(self, label, cols, rows, no):
        self.d = {"label": label, "cols": cols, "rows": rows, "styles": STYLES, "colWidths": {"A": 0},
                  "rowHeights": {"1": 34}, "ranges": [], "cells": {}, "merges": [],
                  "view": {"showGridLine": False}}
        self.cols, self.no = cols, no
        self.d["colWidths"][L(cols - 1) + ":" + L(cols)] = 0

    def cell(self, col, row, v):
        self.d["cells"][L(col) + str(row)] = v

    def merge(self, c1, r1, c2, r2):
        if (c1, r1) != (c2, r2):
            self.d["merges"].append("%s%d:%s%d" % (L(c1), r1, L(c2), r2))

    def rng(self, c1, r1, c2, r2, style, inp=None):
        e = {"range": "%s%d:%s%d" % (L(c1), r1, L(c2), r2), "style": style}
        if inp is not None:
            e["input"] = inp
        self.d["ranges"].append(e)

    def widths(self, w):
        self.d["colWidths"].update(w)

    def width(self, c1, c2):
        """The shown width of columns c1..c2 (a column without a width of its own is 72 wide)."""
        return sum(self.d["colWidths"].get(L(c), 72) for c in range(c1, c2 + 1))

    def title(self, text, last):
        """The title over columns B..last, which fit it: the widest of them takes what the title
        needs more, up to a sheet that still fits the screen; a title longer than that wraps onto
        as many lines as it needs, its row as high as they are."""
        self.cell(2, 1, {"value": text, "style": "title"})
        self.merge(2, 1, last, 1)
        self.cell(last, 3, {"value": "金额单位：元（列至角分）", "style": "unit"})
        need, have = text_width(text, TITLE_PX) + 16, self.width(2, last)
        if need > have:
            widest = max(range(2, last + 1), key=lambda c: self.d["colWidths"].get(L(c), 72))
            grow = min(need - have, max(0, SCREEN_ROOM - have))
            self.d["colWidths"][L(widest)] = self.d["colWidths"].get(L(widest), 72) + grow
            have += grow
        if need > have:
            lines = -(-need // have)
            self.cell(2, 1, {"value": text, "style": {"base": "title", "wrap": True, "valign": "center"}})
            self.d["rowHeights"]["1"] = max(self.d["rowHeights"].get("1", 0), lines * (TITLE_PX + 8) + 8)

    def stmt(self, row, text):
        self.cell(self.cols, row, text)

    def marker(self, row, mark):
        self.cell(self.cols - 1, row, mark)

    def sheetno(self, row):
        self.cell(1, row, self.no)

    def printing(self, c2, r2, landscape=False):
        self.d["print"] = {"range": "B1:%s%d" % (L(c2), r2), "margins": [150, 150, 150, 150], "paper": 9,
                           "landscape": landscape}


def line_stmt(linecol, amountcols, textcol=None):
    cols = ["DT_ID", "ZBTAX_DATE", "BBXH"] + (["HC"] if linecol else []) + \
        ["JE%d" % (i + 1) for i in range(len(amountcols))]
    vals = [":DT_ID", ":ZBTAX_DATE", ":A"] + ([":" + L(linecol)] if linecol else []) + [":" + L(c) for c in amountcols]
    if textcol:
        cols.append("XMMC")
        vals.append(":" + L(textcol))
    return "insert into %s(%s) values (%s)" % (MX, ",".join(cols), ",".join(vals))


LEVELS = [re.compile(p) for p in (r"^[一二三四五六七八九十]+、", r"^[（(][一二三四五六七八九十]+[）)]",
                                    r"^\d+[.．]", r"^[（(]\d+[）)]")]


def level(label):
    """The depth of a line's numbering: 1 for "一、", 2 for "（一）", 3 for "1.", 4 for "（1）";
    None for a line without numbering."""
    for depth, rx in enumerate(LEVELS, 1):
        if rx.match(label):
            return depth
    return None


def stands_in(label):
    """A line whose real name the template does not carry ("…项目12"): what it adds to is unknown."""
    return level(label) is None and label[-1:].isdigit()


def line_parts(items):
    """The lines (0-based) that each total line adds up, read from the numbering of the labels:
    a numbered line followed by deeper-numbered lines is their total (its parts are the next
    deeper level, up to the next line numbered as deep as it or deeper than none); a line
    without numbering ends the parts, unless it stands in for an unnamed line, which leaves the
    total unknown (typed). A bare "合计" adds up the "一、" lines above it, or, where there are
    none, every line above it but those "其中" names (a part of a line, not a line of its own)."""
    totals = {}
    for i, label in enumerate(items):
        depth = level(label)
        if depth is not None:
            block, known = [], True
            for j in range(i + 1, len(items)):
                d = level(items[j])
                if d is None:
                    known = not stands_in(items[j])
                    break
                if d <= depth:
                    break
                block.append(j)
            if known and block:
                top = min(level(items[j]) for j in block)
                totals[i] = [j for j in block if level(items[j]) == top]
        elif label == "合计":
            above = items[:i]
            if any(stands_in(a) for a in above):
                continue
            firsts = [j for j, a in enumerate(above) if level(a) == 1]
            totals[i] = firsts or [j for j, a in enumerate(above) if not a.startswith("其中")]
    return totals


def sum_of(col, rows):
    """A formula adding up the cells of col in rows, runs of neighbours as one SUM."""
    runs, terms = [], []
    for r in sorted(rows):
        if runs and r == runs[-1][1] + 1:
            runs[-1][1] = r
        else:
            runs.append([r, r])
    for a, b in runs:
        terms.append("%s%d" % (L(col), a) if a == b else "SUM(%s%d:%s%d)" % (L(col), a, L(col), b))
    return "+".join(terms)


def line_table(sh, first, items, itemcols, linecol, amounts, heads, formulas=None, rates=(), fill=None,
               headrow=None, textinput=()):
    """Rows first.. with one item each: item text over itemcols, line number, amount columns.
    The total lines (line_parts) add up their parts in every amount column and take no typing,
    like every computed cell; a column that does not add up (a number of years) is left blank
    and locked there. A formula given for a cell wins over the derived one."""
    formulas = dict(formulas or {})
    for i, parts in line_parts(items).items():
        for c, h in zip(amounts, heads):
            cell = (c, first + i)
            if cell not in formulas:
                formulas[cell] = None if "年限" in h else sum_of(c, [first + j for j in parts])
    headrow = headrow or first - 1
    sh.cell(itemcols[0], headrow, {"value": "项目", "style": "head"})
    sh.merge(itemcols[0], headrow, itemcols[1], headrow)
    sh.cell(linecol, headrow, {"value": "行次", "style": "head"})
    for c, h in zip(amounts, heads):
        sh.cell(c, headrow, {"value": h, "style": "head"})
    sh.d["rowHeights"][str(headrow)] = 36
    last = first + len(items) - 1
    sh.rng(itemcols[0], first, itemcols[1], last, "item", LOCK)
    sh.rng(linecol, first, linecol, last, "line", LOCK)
    for c in amounts:
        sh.rng(c, first, c, last, "money", EDIT_NUM)
    for i, it in enumerate(items):
        r = first + i
        sh.cell(itemcols[0], r, it)
        sh.merge(itemcols[0], r, itemcols[1], r)
        sh.cell(linecol, r, i + 1)
        sh.sheetno(r)
        sh.stmt(r, line_stmt(linecol, amounts))
        if fill is not None:
            for c in amounts:
                sh.cell(c, r, {"value": fill, "style": "money", "input": EDIT_NUM})
    for (c, r) in rates:
        sh.cell(c, r, {"value": 0.25, "style": "calc", "input": LOCK})
    for (c, r), f in formulas.items():
        sh.cell(c, r, {"formula": f, "style": "calc", "input": LOCK} if f else {"style": "calc", "input": LOCK})
    return last


def header_info(sh, datecol=3, daterow=5, namerow=None):
    sh.cell(2, daterow, {"value": "填报日期：", "style": "label"})
    sh.merge(2, daterow, datecol - 1, daterow)
    sh.cell(datecol, daterow, {"style": "date", "input": {"type": "editable", "dataType": 2}})
    # The date spans as many columns as it needs to show whole.
    last = datecol
    while sh.width(datecol, last) < DATE_ROOM and last + 1 < sh.cols - 1:
        last += 1
    sh.merge(datecol, daterow, last, daterow)


# ------------------------------------------------------------------ annual settlement A
MAIN_A = [
    "一、营业收入", "减：营业成本", "营业税金及附加", "销售费用", "管理费用", "财务费用", "资产减值损失",
    "加：公允价值变动收益", "投资收益", "二、营业利润", "加：营业外收入", "减：营业外支出", "三、利润总额",
    "加：纳税调整增加额", "减：纳税调整减少额", "其中：不征税收入", "免税收入", "减计收入", "减、免税项目所得",
    "加计扣除", "抵扣应纳税所得额", "加：境外应税所得弥补境内亏损", "纳税调整后所得", "减：弥补以前年度亏损",
    "应纳税所得额", "税率（25%）", "应纳所得税额", "减：减免所得税额", "减：抵免所得税额", "应纳税额",
    "加：境外所得应纳所得税额", "减：境外所得抵免所得税额", "实际应纳所得税额", "减：本年累计实际已预缴的所得税额",
    "其中：汇总纳税的总机构分摊预缴的税额", "汇总纳税的总机构财政调库预缴的税额",
    "汇总纳税的总机构所属分支机构分摊的预缴税额", "合并纳税（母子体制）成员企业就地预缴比例",
    "合并纳税企业就地预缴的所得税额", "本年应补（退）的所得税额", "以前年度多缴的所得税额在本年抵减额",
    "以前年度应缴未缴在本年入库所得税额"]


def period_block(sh, namelabel="纳税人名称：", idlabel="纳税人识别号："):
    sh.cell(2, 4, {"value": "税款所属期间：", "style": "label"})
    sh.cell(4, 4, {"style": "date", "input": {"type": "editable", "dataType": 2}})
    sh.cell(5, 4, {"value": "至", "style": "label"})
    sh.cell(6, 4, {"style": "date", "input": {"type": "editable", "dataType": 2}})
    sh.cell(2, 5, {"value": namelabel, "style": "label"})
    sh.cell(4, 5, {"style": "filled", "input": LOCK})
    sh.merge(4, 5, 6, 5)
    sh.cell(2, 6, {"value": idlabel, "style": "label"})
    sh.cell(4, 6, {"style": "filled", "input": LOCK})
    sh.merge(4, 6, 6, 6)


def settlement_main(no, items, formulas, rates, headtable, headcols, title):
    sh = Sheet("主表", 9, 52 if len(items) > 30 else 30, no)
    sh.widths({"B": 90, "C": 160, "D": 110, "E": 48, "F": 130, "G": 40})
    sh.title(title, 6)
    sh.d["rowHeights"]["2"] = 0
    # The settings row the form writes on opening: type, taxpayer, year, branch flag, A/B, kind.
    for c in range(2, 8):
        sh.cell(c, 2, {"input": LOCK})
    period_block(sh)
    last = line_table(sh, 8, items, (2, 4), 5, [6], ["金额"], formulas, rates)
    sh.cell(2, 2, {"value": 0, "input": LOCK})
    sh.stmt(2, "insert into %s(%s) values (%s)" % (headtable, ",".join(["DT_ID", "ZBTAX_DATE"] + [c for c, _ in headcols]),
                                                  ",".join([":DT_ID", ":ZBTAX_DATE"] + [":" + L(k) for _, k in headcols])))
    sh.cell(2, last + 2, {"value": "纳税人（签章）：　　　　　　经办人：　　　　　　申报日期：", "style": "note"})
    sh.merge(2, last + 2, 6, last + 2)
    sh.printing(6, last + 2)
    return sh, last


def schedule(no, label, title, items, amounts, heads, first=7, formulas=None, rates=(), fill=None,
             itemcols=(2, 2), linecol=3, rows=None, names=None):
    cols = max(amounts) + 3
    sh = Sheet(label, cols, rows or (first + len(items) + 2), no)
    widths = {L(itemcols[0]): 220, L(linecol): 44}
    if itemcols[1] != itemcols[0]:
        widths = {L(itemcols[0]): 120, L(itemcols[1]): 160, L(linecol): 44}
    for c in amounts:
        widths[L(c)] = 110
    sh.widths(widths)
    sh.title(title, max(amounts))
    header_info(sh)
    last = line_table(sh, first, items, itemcols, linecol, amounts, heads, formulas, rates, fill)
    sh.printing(max(amounts), last, len(amounts) > 4)
    return sh


def numbered(prefix, n):
    return ["%s%d" % (prefix, i + 1) for i in range(n)]


INCOME_1 = ["一、销售（营业）收入合计", "（一）营业收入合计", "1.主营业务收入", "（1）销售货物", "（2）提供劳务",
            "（3）让渡资产使用权", "（4）建造合同", "2.其他业务收入", "（1）材料销售收入", "（2）代购代销手续费收入",
            "（3）包装物出租收入", "（4）其他", "（二）视同销售收入", "（1）非货币性交易视同销售收入",
            "（2）货物、财产、劳务视同销售收入", "（3）其他视同销售收入", "二、营业外收入", "1.固定资产盘盈",
            "2.处置固定资产净收益", "3.非货币性资产交易收益", "4.出售无形资产收益", "5.罚款净收入",
            "6.债务重组收益", "7.政府补助收入", "8.捐赠收入", "9.其他", "小计（本年投资收益）",
            "其中：股息红利", "利息", "其他投资收益", "投资损失"]


def build_a():
    sheets = []
    f = {(6, 17): "F8-F9-F10-F11-F12-F13-F14+F15+F16", (6, 20): "F17+F18-F19",
         (6, 30): "F20+F21-F22+F29", (6, 32): "F30-F31", (6, 34): "ROUND(F32*F33,2)",
         (6, 37): "F34-F35-F36", (6, 40): "F37+F38-F39", (6, 47): "F40-F41"}
    main, _ = settlement_main(0, MAIN_A, f, [(6, 33)], "D_ENTERPRISEA",
                              [("DEA_XZ", 2), ("RTP_ID", 3), ("DEA_YEAR", 4), ("EXIST_FZJG", 5),
                               ("DH_QYSDSSBFS", 7)], "中华人民共和国企业所得税年度纳税申报表（A类）")
    sheets.append(main)
    inc2 = ["一、营业收入", "（一）银行业务收入", "1.利息收入"] + numbered("银行业务收入项目", 34) + \
           ["（二）其他业务收入（证券、保险及其他）", "二、营业外收入"] + numbered("营业外收入项目", 3) + \
           ["三、视同销售收入"] + numbered("视同销售收入项目", 3)
    inc3 = ["一、收入总额", "1.财政补助收入", "2.上级补助收入", "3.拨入专款", "4.事业收入", "5.经营收入",
            "6.附属单位缴款", "7.其他收入", "二、不征税收入总额", "1.财政拨款", "2.行政事业性收费",
            "3.政府性基金", "4.其他", "三、免税收入总额", "四、应税收入（1-9-14）"]
    # Line n sits in row n + 6. The investment income of the year (line 27) is what its
    # "其中" lines make up: dividends, interest and the rest (28 to 30); the loss (31) stands apart.
    sheets.append(schedule(1, "收入明细表", "企业所得税年度纳税申报表附表一(1)：收入明细表", INCOME_1, [4],
                           ["金额"], formulas={(4, 33): "SUM(D34:D36)"}))
    sheets.append(schedule(2, "金融企业收入明细表", "企业所得税年度纳税申报表附表一(2)：金融企业收入明细表", inc2,
                           [4], ["金额"]))
    sheets.append(schedule(3, "事业单位收入明细表",
                           "企业所得税年度纳税申报表附表一(3)：事业单位、社会团体、民办非企业单位收入明细表", inc3, [4],
                           ["金额"], formulas={(4, 21): "D7-D15-D20"}))
    cost1 = ["一、销售（营业）成本合计", "1.主营业务成本", "（1）销售货物成本", "（2）提供劳务成本",
             "（3）让渡资产使用权成本", "（4）建造合同成本", "2.其他业务成本", "（1）材料销售成本",
             "（2）代购代销费用", "（3）包装物出租成本", "（4）其他", "3.视同销售成本", "二、营业外支出",
             "1.固定资产盘亏", "2.处置固定资产净损失", "3.出售无形资产损失", "4.债务重组损失", "5.罚款支出",
             "6.非常损失", "7.捐赠支出", "8.其他", "三、期间费用", "1.销售（营业）费用", "2.管理费用",
             "3.财务费用", "四、投资损失"]
    sheets.append(schedule(4, "成本费用明细表", "企业所得税年度纳税申报表附表二(1)：成本费用明细表", cost1, [4],
                           ["金额"]))
    sheets.append(schedule(5, "金融企业成本费用明细表", "企业所得税年度纳税申报表附表二(2)：金融企业成本费用明细表",
                           numbered("金融企业成本费用项目", 45), [4], ["金额"]))
    sheets.append(schedule(6, "事业单位支出明细表",
                           "企业所得税年度纳税申报表附表二(3)：事业单位、社会团体、民办非企业单位支出明细表",
                           numbered("支出项目", 20), [4], ["金额"]))
    adj = ["一、收入类调整项目"] + numbered("收入类调整项目", 19) + ["二、扣除类调整项目", "1.视同销售成本",
           "2.工资薪金支出", "3.职工福利费支出", "4.职工教育经费支出", "5.工会经费支出"] + \
          numbered("扣除类调整项目", 20) + ["三、资产类调整项目"] + numbered("资产类调整项目", 5) + \
          ["四、准备金调整项目", "五、房地产企业预售收入计算的预计利润", "六、特别纳税调整应税所得", "七、其他"]
    sh7 = schedule(7, "纳税调整项目明细表", "企业所得税年度纳税申报表附表三：纳税调整项目明细表", adj[:55],
                   [5, 6, 7, 8], ["账载金额", "税收金额", "调增金额", "调减金额"], first=8, itemcols=(2, 3),
                   linecol=4, fill=0)
    sheets.append(sh7)
    loss = ["第一年", "第二年", "第三年", "第四年", "第五年", "本年"]
    sh8 = schedule(8, "弥补亏损明细表", "企业所得税年度纳税申报表附表四：企业所得税弥补亏损明细表", loss,
                   list(range(4, 14)), ["年度", "盈利额或亏损额", "合并分立企业转入可弥补亏损额", "当年可弥补的所得额",
                                        "前四年度", "前三年度", "前二年度", "前一年度", "合计",
                                        "本年度实际弥补的以前年度亏损额"], first=10,
                   formulas={(7, r): "E%d+F%d" % (r, r) for r in range(10, 16)})
    for r in range(10, 16):
        sh8.cell(4, r, {"style": "filledLine", "input": LOCK})
        sh8.cell(12, r, {"formula": "H%d+I%d+J%d+K%d" % (r, r, r, r), "style": "calc", "input": LOCK})
    sheets.append(sh8)
    pref = ["一、免税收入"] + numbered("免税收入项目", 5) + ["二、减计收入"] + numbered("减计收入项目", 2) + \
           ["三、加计扣除额合计"] + numbered("加计扣除项目", 3) + ["四、减免所得额合计"] + numbered("减免所得项目", 12) + \
           ["五、减免税合计"] + numbered("减免税项目", 4) + ["符合条件的小型微利企业", "国家需要重点扶持的高新技术企业",
                                                          "民族自治地方的企业", "过渡期税收优惠", "其他", "六、创业投资企业抵扣的应纳税所得额"]
    sheets.append(schedule(9, "税收优惠明细表", "企业所得税年度纳税申报表附表五：税收优惠明细表", pref[:38], [4],
                           ["金额"]))
    sheets.append(foreign_credit())
    sheets.append(schedule(11, "以公允价值计量资产纳税调整表",
                           "企业所得税年度纳税申报表附表七：以公允价值计量资产纳税调整表",
                           ["一、以公允价值计量且其变动计入当期损益的金融资产", "1.交易性金融资产", "2.衍生金融工具",
                            "3.其他", "二、以公允价值计量且其变动计入当期损益的金融负债", "1.交易性金融负债",
                            "2.衍生金融工具", "3.其他", "三、投资性房地产", "合计"], [4, 5, 6, 7, 8],
                           ["期初账载金额", "期初计税基础", "期末账载金额", "期末计税基础", "纳税调整额"]))
    adv = ["本年度广告费和业务宣传费支出", "其中：不允许扣除的广告费和业务宣传费支出",
           "本年度符合条件的广告费和业务宣传费支出", "本年计算广告费和业务宣传费扣除限额的销售（营业）收入",
           "税收规定的扣除率", "本年广告费和业务宣传费扣除限额", "本年广告费和业务宣传费支出纳税调整额",
           "本年结转以后年度扣除额", "加：以前年度累计结转扣除额", "减：本年扣除的以前年度结转额",
           "累计结转以后年度扣除额"]
    sheets.append(schedule(12, "广告费和业务宣传费跨年度纳税调整表",
                           "企业所得税年度纳税申报表附表八：广告费和业务宣传费跨年度纳税调整表", adv, [4], ["金额"],
                           formulas={(4, 9): "D7-D8", (4, 12): "ROUND(D10*D11,2)",
                                     (4, 13): "IF(D9>D12,D9-D12,0)", (4, 14): "IF(D9>D12,D9-D12,0)",
                                     (4, 17): "D14+D15-D16"}))
    sheets.append(schedule(13, "资产折旧摊销纳税调整明细表",
                           "企业所得税年度纳税申报表附表九：资产折旧、摊销纳税调整明细表",
                           ["一、固定资产", "1.房屋建筑物", "2.飞机、火车、轮船、机器、机械和其他生产设备",
                            "3.与生产经营有关的器具工具家具", "4.飞机、火车、轮船以外的运输工具", "5.电子设备",
                            "二、生产性生物资产", "1.林木类", "2.畜类", "三、长期待摊费用",
                            "1.已足额提取折旧的固定资产的改建支出", "2.租入固定资产的改建支出",
                            "3.固定资产大修理支出", "4.其他长期待摊费用", "四、无形资产", "五、油气勘探投资",
                            "六、油气开发投资", "合计"], [4, 5, 6, 7, 8, 9, 10],
                           ["账载金额资产原值", "计税基础", "账载折旧摊销年限", "税收折旧摊销年限",
                            "本期账载折旧摊销额", "本期税收折旧摊销额", "纳税调整额"]))
    sheets.append(schedule(14, "资产减值准备项目调整明细表",
                           "企业所得税年度纳税申报表附表十：资产减值准备项目调整明细表",
                           ["坏（呆）账准备", "存货跌价准备", "其中：消耗性生物资产减值准备", "持有至到期投资减值准备",
                            "可供出售金融资产减值", "短期投资跌价准备", "长期股权投资减值准备", "投资性房地产减值准备",
                            "固定资产减值准备", "在建工程（工程物资）减值准备", "生产性生物资产减值准备",
                            "无形资产减值准备", "商誉减值准备", "贷款损失准备", "矿区权益减值", "其他", "合计"],
                           [4, 5, 6, 7, 8], ["期初余额", "本期转回额", "本期计提额", "期末余额", "纳税调整额"]))
    sheets.append(equity())
    relief = ["一、免税收入", "1.国债利息收入", "2.符合条件的居民企业之间的股息、红利等权益性投资收益",
              "3.符合条件的非营利组织的收入", "二、减计收入", "三、加计扣除", "1.开发新技术、新产品、新工艺发生的研究开发费用",
              "2.安置残疾人员所支付的工资", "四、减免所得额", "1.农、林、牧、渔业项目", "2.国家重点扶持的公共基础设施项目",
              "3.符合条件的环境保护、节能节水项目", "4.符合条件的技术转让", "符合条件的小型微利企业的应纳税所得额",
              "五、减免税", "1.高新技术企业", "2.民族自治地方企业", "3.过渡期优惠", "六、创业投资抵扣", "七、抵免所得税额"]
    sh16 = Sheet("企业所得税备案类减免项目表", 7, 27, 16)
    sh16.widths({"B": 330, "C": 44, "D": 130})
    sh16.title("企业所得税备案类减免项目表", 4)
    last = line_table(sh16, 5, relief, (2, 2), 3, [4], ["发生额"])
    sh16.printing(4, last)
    sheets.append(sh16)
    names = {"main_R1_1": "主表!F8", "fb1_1_R1_1": "收入明细表!D7", "fb1_1_R13_1": "收入明细表!D19",
             "fb1_2_R1_1": "金融企业收入明细表!D7", "fb1_2_R38_1": "金融企业收入明细表!D44",
             "fb2_1_R12_1": "成本费用明细表!D18", "fb2_2_R41_1": "金融企业成本费用明细表!D47",
             "fb3_R26_1": "纳税调整项目明细表!E33"}
    for i in range(2, 9):
        names["fb1_3_R%d_1" % i] = "事业单位收入明细表!D%d" % (i + 6)
    return {"sheets": [s.d for s in sheets], "names": names, "options": {"allowExtend": False}}


def foreign_credit():
    cols = 21
    sh = Sheet("境外所得税抵免计算明细表", cols, 41, 10)
    sh.widths({"B": 60, "C": 90})
    for c in range(4, 20):
        sh.d["colWidths"][L(c)] = 78
    sh.title("企业所得税年度纳税申报表附表六：境外所得税抵免计算明细表", 19)
    header_info(sh)
    heads = ["抵免方式", "国家或地区", "境外所得", "境外所得换算含税所得", "弥补以前年度亏损", "免税所得",
             "弥补亏损前境外应税所得额", "可弥补境内亏损", "境外应纳税所得额", "税率", "境外所得应纳税额",
             "境外所得可抵免税额", "境外所得税款抵免限额", "本年可抵免的境外所得税款", "未超过境外所得税款抵免限额的余额",
             "本年可抵免以前年度所得税额", "前五年境外所得已缴税款未抵免余额", "定率抵免"]
    for i, h in enumerate(heads):
        sh.cell(2 + i, 8, {"value": h, "style": "head"})
    sh.d["rowHeights"]["8"] = 60
    sh.rng(3, 9, 3, 38, "text", EDIT_TEXT)
    sh.rng(4, 9, 19, 38, "money", EDIT_NUM)
    sh.rng(11, 9, 11, 38, "rate", EDIT_NUM)
    for r in range(9, 39):
        sh.sheetno(r)
        sh.cell(cols, r, {"formula": 'IF(TRIM(C%d)="","","%s")' % (r, line_stmt(None, list(range(4, 20)), 3))})
    sh.cell(2, 9, {"value": "直接抵免", "style": "line", "input": LOCK})
    sh.merge(2, 9, 2, 23)
    sh.cell(2, 24, {"value": "间接抵免", "style": "line", "input": LOCK})
    sh.merge(2, 24, 2, 38)
    sh.marker(24, "cell_10_1")
    sh.marker(39, "cell_10_2")
    sh.cell(2, 39, {"value": "合计", "style": "head"})
    sh.merge(2, 39, 3, 39)
    for c in list(range(4, 11)) + list(range(12, 20)):
        sh.cell(c, 39, {"formula": "SUM(%s9:%s38)" % (L(c), L(c)), "style": "calc", "input": LOCK})
    sh.cell(11, 39, {"style": "calc", "input": LOCK})
    sh.printing(19, 39, True)
    return sh


def equity():
    cols = 20
    sh = Sheet("长期股权投资所得明细表", cols, 38, 15)
    sh.widths({"B": 44, "C": 120})
    for c in range(4, 19):
        sh.d["colWidths"][L(c)] = 76
    sh.title("企业所得税年度纳税申报表附表十一：长期股权投资所得（损失）明细表", 18)
    header_info(sh, datecol=4)
    heads = ["行次", "被投资企业", "期初投资额", "本年度增（减）投资额", "投资成本", "初始投资成本",
             "权益法核算对初始投资成本调整产生的收益", "会计核算投资收益", "会计投资损益", "税收确认的股息红利",
             "免税收入", "全额征税收入", "会计与税收的差异", "处置投资的账面价值", "处置投资的计税基础",
             "处置投资的会计确认的损益", "处置投资的税收确认的所得或损失"]
    for i, h in enumerate(heads):
        sh.cell(2 + i, 9, {"value": h, "style": "head"})
    sh.d["rowHeights"]["9"] = 72
    sh.rng(2, 10, 2, 27, "line", LOCK)
    sh.rng(3, 10, 3, 27, "text", EDIT_TEXT)
    sh.rng(4, 10, 18, 27, "money", EDIT_NUM)
    for r in range(10, 28):
        sh.sheetno(r)
        sh.cell(2, r, {"value": 1, "style": "line", "input": LOCK} if r == 10 else
                {"formula": "B%d+1" % (r - 1), "style": "line", "input": LOCK})
        sh.cell(cols, r, {"formula": 'IF(TRIM(C%d)="","","%s")' % (r, line_stmt(2, list(range(4, 19)), 3))})
    sh.marker(28, "cell_15_1")
    sh.cell(2, 28, {"value": "合计", "style": "head"})
    sh.merge(2, 28, 3, 28)
    for c in range(4, 19):
        sh.cell(c, 28, {"formula": "SUM(%s10:%s27)" % (L(c), L(c)), "style": "calc", "input": LOCK})
    sh.cell(2, 30, {"value": "投资转让损失补充资料", "style": "head"})
    sh.merge(2, 30, 3, 30)
    sh.d["rowHeights"]["30"] = 48
    for i, h in enumerate(["年度", "当年度结转金额", "", "已弥补金额", "本年度弥补金额", "", "结转以后年度待弥补金额"]):
        if h:
            sh.cell(4 + i, 30, {"value": h, "style": "head"})
    for i, r in enumerate(range(31, 36)):
        sh.cell(2, r, {"value": "第%d年" % (i + 1), "style": "line", "input": LOCK})
        sh.merge(2, r, 3, r)
        sh.cell(4, r, {"style": "filledLine", "input": LOCK})
        for c in (5, 7, 8, 10):
            sh.cell(c, r, {"style": "money", "input": EDIT_NUM})
        sh.sheetno(r)
        sh.stmt(r, "insert into %s(DT_ID,ZBTAX_DATE,BBXH,XMMC,JE1,JE2,JE3,JE4) values "
                   "(:DT_ID,:ZBTAX_DATE,:A,:D,:E,:G,:H,:J)" % MX)
    sh.cell(2, 36, {"value": "以前年度结转在本年度税前扣除的股权投资转让损失", "style": "item"})
    sh.merge(2, 36, 7, 36)
    sh.cell(8, 36, {"style": "money", "input": EDIT_NUM})
    sh.sheetno(36)
    sh.stmt(36, "insert into %s(DT_ID,ZBTAX_DATE,BBXH,JE1) values (:DT_ID,:ZBTAX_DATE,:A,:H)" % MX)
    sh.printing(18, 36, True)
    return sh


# ------------------------------------------------------------------ annual settlement B
MAIN_B = ["收入总额（一）", "税务机关核定的应税所得率（一）", "收入总额（二）", "税务机关核定的应税所得率（二）",
          "收入总额（三）", "税务机关核定的应税所得率（三）", "按收入总额核定的应纳税所得额",
          "成本费用支出总额", "税务机关核定的应税所得率", "按成本费用核定的应纳税所得额",
          "应纳税所得额合计", "适用税率", "应纳所得税额", "减：符合条件的小型微利企业减免所得税额",
          "减：其他减免所得税额", "实际应纳所得税额", "减：已预缴的所得税额", "以前年度多缴在本年抵减额",
          "本年应补（退）的所得税额"]


def build_b():
    f = {(6, 14): "ROUND(F8*F9+F10*F11+F12*F13,2)", (6, 17): "IF(F16>=1,0,ROUND(F15/(1-F16)*F16,2))",
         (6, 18): "F14+F17", (6, 20): "ROUND(F18*F19,2)", (6, 23): "F20-F21-F22", (6, 26): "F23-F24-F25"}
    main, _ = settlement_main(0, MAIN_B, f, [(6, 19)], "D_ENTERPRISEHD",
                              [("DEB_XZ", 2), ("RTP_ID", 3), ("DEB_YEAR", 4)],
                              "中华人民共和国企业所得税年度纳税申报表（B类）")
    a = build_a()
    sheets = [main.d] + a["sheets"][1:4]
    names = {k: v for k, v in a["names"].items() if k.startswith("fb1_") or k == "main_R1_1"}
    return {"sheets": sheets, "names": names, "options": {"allowExtend": False}}


# ------------------------------------------------------------------ prepayment A
PRE_A = ["一、按照实际利润额预缴", "营业收入", "营业成本", "利润总额", "税率（25%）", "应纳所得税额（4行×5行）",
         "减免所得税额", "实际已预缴的所得税额", "应补（退）的所得税额（6行-7行-8行）",
         "二、按照上一纳税年度应纳税所得额的平均额预缴", "上一纳税年度应纳税所得额", "本月（季）应纳税所得额",
         "税率（25%）", "本月（季）应纳所得税额（12行×13行）", "三、按照税务机关确定的其他方法预缴",
         "本月（季）确定预缴的所得税额", "总分机构纳税人", "总机构应分摊比例", "总机构应分摊的所得税额",
         "中央财政集中分配比例", "中央财政集中分配的所得税额", "分支机构分摊比例", "分支机构分摊的所得税额",
         "分支机构：分配比例", "分支机构：分配的所得税额"]


def build_cz():
    MAINREF = "'企业所得税预缴申报表(A类)'!"
    sh = Sheet("企业所得税预缴申报表(A类)", 8, 36, 0)
    sh.widths({"B": 150, "C": 170, "D": 96, "E": 130, "F": 130})
    sh.title("中华人民共和国企业所得税月（季）度预缴纳税申报表（A类）", 6)
    sh.d["rowHeights"]["2"] = 0
    for c in range(2, 7):
        sh.cell(c, 2, {"input": LOCK})
    sh.cell(4, 2, {"formula": 'C2&""', "input": LOCK})
    sh.stmt(2, "insert into D_ENTERPRISECZ(DT_ID,SDSSBBZ,qysdssblx,EXIST_FZJG,ZBTAX_DATE) values "
               "(:DT_ID,:D,:B,:F,:ZBTAX_DATE)")
    period_block(sh)
    f = {}
    for c in "EF":
        f.update({(" EF".index(c) + 4, 13): "ROUND({0}11*{0}12,2)".format(c),
                  (" EF".index(c) + 4, 16): "{0}13-{0}14-{0}15".format(c),
                  (" EF".index(c) + 4, 21): "ROUND({0}19*{0}20,2)".format(c),
                  (" EF".index(c) + 4, 26): "ROUND(({0}16+{0}21+{0}23)*$E$25,2)".format(c),
                  (" EF".index(c) + 4, 28): "ROUND(({0}16+{0}21+{0}23)*$E$27,2)".format(c),
                  (" EF".index(c) + 4, 30): "ROUND(({0}16+{0}21+{0}23)*$E$29,2)".format(c),
                  (" EF".index(c) + 4, 32): "ROUND({0}30*{0}31,2)".format(c)})
    f[(5, 14)] = "企业所得税备案类减免项目表!D25"
    last = line_table(sh, 8, PRE_A, (2, 3), 4, [5, 6], ["本期金额", "累计金额"], f,
                      [(5, 12), (6, 12), (5, 20), (6, 20)])
    for r in (8, 17, 22, 24):
        for c in (5, 6):
            sh.cell(c, r, {"style": "calc", "input": LOCK})
    for r in (25, 27, 29):
        sh.cell(5, r, {"value": 0, "style": "calcRate", "input": LOCK})
        sh.cell(6, r, {"formula": "E%d" % r, "style": "calcRate", "input": LOCK})
    sh.cell(2, last + 2, {"value": "谨声明：此纳税申报表是根据《中华人民共和国企业所得税法》及其实施条例和国家有关税收规定填报的，"
                                   "是真实的、可靠的、完整的。", "style": "note"})
    sh.merge(2, last + 2, 6, last + 2)
    sh.d["rowHeights"][str(last + 2)] = 36
    sh.printing(6, last + 2)

    al = Sheet("企业所得税汇总纳税分支机构分配表", 12, 34, 1)
    al.widths({"B": 130, "C": 170, "D": 96, "E": 96, "F": 96, "G": 80, "H": 80, "I": 110})
    al.title("中华人民共和国企业所得税汇总纳税分支机构分配表", 9)
    al.cell(2, 5, {"value": "总机构纳税人识别号：", "style": "label"})
    al.cell(4, 5, {"style": "filled", "input": LOCK})
    al.merge(4, 5, 5, 5)
    al.cell(6, 5, {"value": "总机构名称：", "style": "label"})
    al.merge(6, 5, 7, 5)
    al.cell(8, 5, {"style": "filled", "input": LOCK})
    al.merge(8, 5, 9, 5)
    al.sheetno(5)
    al.stmt(5, '')
    al.cell(12, 5, {"formula": 'IF(' + MAINREF + 'B2=2,"insert into D_ENTERPRISEZJG(DT_ID,IDENTIFYID,RTP_NAME,ZBTAX_DATE) '
                               'values (:DT_ID,:D,:H,:ZBTAX_DATE)","")'})
    al.cell(2, 8, {"value": "应纳所得税额", "style": "label"})
    al.merge(2, 8, 5, 8)
    al.cell(6, 8, {"formula": MAINREF + "F30", "style": "calc", "input": LOCK})
    heads = [(2, "分支机构纳税人识别号"), (3, "分支机构名称"), (4, "所在地区"), (5, "收入总额"), (6, "工资总额"),
             (7, "资产总额"), (8, "分配比例"), (9, "分配税额")]
    for c, h in heads:
        al.cell(c, 10, {"value": h, "style": "head"})
        al.merge(c, 10, c, 11)
    al.rng(2, 12, 3, 30, "filledText", LOCK)
    al.rng(4, 12, 4, 30, "text", EDIT_TEXT)
    al.rng(5, 12, 7, 30, "money", EDIT_NUM)
    al.rng(8, 12, 8, 30, "rate", EDIT_NUM)
    al.rng(9, 12, 9, 30, "money", LOCK)
    for r in range(12, 31):
        al.cell(9, r, {"formula": "ROUND($F$8*H%d,2)" % r, "style": "calc", "input": LOCK})
        al.cell(12, r, {"formula": ('IF(OR(TRIM(B%d)="",' % r) + MAINREF + 'B2<>1),"","insert into D_ENTERPRISEFZJG('
                                   'DT_ID,ZBTAX_DATE,IDENTIFYID,RTP_NAME) values (:DT_ID,:ZBTAX_DATE,:B,:C)")'})
    al.marker(31, "cell_1_1")
    al.cell(2, 31, {"value": "合计", "style": "head"})
    al.merge(2, 31, 3, 31)
    al.cell(4, 31, {"style": "filledLine", "input": LOCK})
    for c in (5, 6, 7, 8, 9):
        al.cell(c, 31, {"formula": "SUM(%s12:%s30)" % (L(c), L(c)), "style": "calc", "input": LOCK})
    al.printing(9, 31, True)

    rel = Sheet("企业所得税备案类减免项目表", 7, 28, 2)
    rel.widths({"B": 330, "C": 44, "D": 130})
    rel.title("企业所得税备案类减免项目表", 4)
    header_info(rel)
    items = ["一、免税收入", "1.国债利息收入", "2.符合条件的居民企业之间的股息、红利等权益性投资收益",
             "3.符合条件的非营利组织的收入", "二、减免所得额", "1.农、林、牧、渔业项目",
             "2.国家重点扶持的公共基础设施项目", "3.符合条件的环境保护、节能节水项目", "4.符合条件的技术转让所得",
             "三、减免税额", "1.符合条件的小型微利企业", "2.国家需要重点扶持的高新技术企业", "3.民族自治地方的企业",
             "4.过渡期税收优惠", "5.其他", "四、抵免所得税额", "1.购置用于环境保护的专用设备", "2.购置用于节能节水的专用设备",
             "减免所得税额合计"]
    last = line_table(rel, 7, items, (2, 2), 3, [4], ["本期金额"],
                      {(4, 25): "SUM(D17:D21)+SUM(D23:D24)"})
    rel.printing(4, last)
    return {"sheets": [sh.d, al.d, rel.d], "options": {"allowExtend": False}}


PRE_B = ["一、按收入总额核定应纳税所得额", "收入总额", "减：不征税收入", "免税收入", "应税收入额（2行-3行-4行）",
         "税务机关核定的应税所得率", "应纳税所得额（5行×6行）", "二、按成本费用核定应纳税所得额",
         "税务机关核定的应税所得率", "应纳税所得额［8行÷（1－9行）×9行］", "税率（25%）",
         "应纳所得税额［（7行+10行）×11行］", "减：符合条件的小型微利企业减免所得税额", "减：其他减免所得税额",
         "本期应纳所得税额", "以前年度多缴在本期抵缴", "本期实际应纳所得税额", "减：本年累计实际已预缴的所得税额",
         "其中：本期应纳所得税额", "本期应补（退）所得税额"]


def build_hd():
    sh = Sheet("企业所得税预缴申报表(B类)", 8, 31, 0)
    sh.widths({"B": 150, "C": 190, "D": 96, "E": 130, "F": 130})
    sh.title("中华人民共和国企业所得税月（季）度预缴纳税申报表（B类）", 6)
    sh.d["rowHeights"]["2"] = 0
    for c in range(2, 4):
        sh.cell(c, 2, {"input": LOCK})
    period_block(sh)
    f = {}
    for c in "EF":
        k = " EF".index(c) + 4
        f.update({(k, 12): "{0}9-{0}10-{0}11".format(c), (k, 14): "ROUND({0}12*{0}13,2)".format(c),
                  (k, 17): "IF({0}16>=1,0,ROUND({0}15/(1-{0}16)*{0}16,2))".format(c),
                  (k, 19): "ROUND(({0}14+{0}17)*{0}18,2)".format(c), (k, 22): "{0}19-{0}20-{0}21".format(c),
                  (k, 24): "{0}22-{0}23".format(c), (k, 27): "{0}24-{0}25".format(c)})
    last = line_table(sh, 8, PRE_B, (2, 3), 4, [5, 6], ["本期金额", "累计金额"], f, [(5, 18), (6, 18)])
    for r in (8, 15):
        for c in (5, 6):
            sh.cell(c, r, {"style": "calc", "input": LOCK})
    sh.cell(2, last + 2, {"value": "谨声明：此纳税申报表是根据《中华人民共和国企业所得税法》及其实施条例和国家有关税收规定填报的，"
                                   "是真实的、可靠的、完整的。", "style": "note"})
    sh.merge(2, last + 2, 6, last + 2)
    sh.d["rowHeights"][str(last + 2)] = 36
    sh.printing(6, last + 2)
    return {"sheets": [sh.d], "options": {"allowExtend": False}}


def main():
    for name, doc in (("QYSDSHJA", build_a()), ("QYSDSHJB", build_b()), ("DEnterpriseCZ", build_cz()),
                      ("D_EnterpriseHD", build_hd())):
        with open(os.path.join(OUT, name + ".json"), "w", encoding="utf-8") as fh:
            json.dump(doc, fh, ensure_ascii=False, indent=1)
            fh.write("\n")
        print(name, len(doc["sheets"]), "sheets")


if __name__ == "__main__":
    main()
