#!/usr/bin/env python3
# -*- coding: utf-8 -*-
"""Writes the help pages of Pelnor (src/doc/help/*.html) and the resource
file that ships them (src/res/help.qrc) from the topics in help_topics.py.

Run from anywhere: python3 scripts/make_help_pages.py
With --check it only tells whether the committed pages are up to date.
"""
import html
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import help_topics as T  # noqa: E402
from help_tool_pages import TOOL_PAGES  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
HELP_DIR = os.path.join(ROOT, "src", "doc", "help")
QRC = os.path.join(ROOT, "src", "res", "help.qrc")

STYLE = """<style>
body { font-family: 'Noto Sans CJK JP', sans-serif; }
h1 { font-size: 150%; color: #000080; }
h2 { font-size: 115%; color: #000080; border-bottom: 1px solid #808080; }
pre { font-family: 'Noto Sans Mono CJK JP', monospace; background-color: #f0f0f0; }
table { border-collapse: collapse; }
th, td { border: 1px solid #808080; padding: 2px 6px; }
th { background-color: #e0e0f0; }
.nav { font-size: 90%; }
</style>"""

by_ctx = {t["ctx"]: t for t in T.topics}
family_title = {key: title for key, title, _ in T.FAMILIES}
family_topic = {key: ctx for key, _, ctx in T.FAMILIES}


def esc(text):
    return html.escape(text, quote=False)


def message(text):
    """A message as the user sees it: the \\n of a message box as a line break."""
    return "<br>".join(esc(part) for part in text.split("\\n"))


def keyword_of(syntax):
    """The statement's name as a heading: its keyword without the parenthesis."""
    if "(" in syntax:
        return syntax[: syntax.index("(")]
    return syntax.split(" ")[0]


def link(target):
    if isinstance(target, int):
        if target in by_ctx:
            return f'<a href="{target}.html">{esc(keyword_of(by_ctx[target]["syntax"]))}</a>'
        return f'<a href="{target}.html">{esc(T.FAMILY_PAGES[target][1])}</a>'
    return f'<a href="{target}">{esc(EXTRA_PAGES[target][0])}</a>'


def page(title, body, family=None):
    nav = ['<a href="index.html">目次</a>']
    if family:
        ctx = family_topic.get(family)
        if ctx:
            nav.append(f'<a href="{ctx}.html">{esc(family_title[family])}</a>')
        else:
            nav.append(f'<a href="index.html#{family}">{esc(family_title[family])}</a>')
    return (f'<!DOCTYPE html>\n<html lang="ja">\n<head>\n<meta charset="utf-8">\n'
            f"<title>{esc(title)}</title>\n{STYLE}\n</head>\n<body>\n"
            f'<p class="nav">{" ｜ ".join(nav)}</p>\n{body}\n</body>\n</html>\n')


def statement_page(t):
    out = [f"<h1>{esc(keyword_of(t['syntax']))}</h1>", f"<p>{esc(t['title'])}</p>",
           "<h2>書式</h2>", f'<pre class="syntax">{esc(t["syntax"])}</pre>', "<h2>引数</h2>"]
    if t["args"]:
        out.append("<table><tr><th>引数</th><th>形式</th><th>範囲・意味</th></tr>")
        for name, form, rng in t["args"]:
            out.append(f"<tr><td><code>{esc(name)}</code></td><td>{esc(form)}</td><td>{esc(rng)}</td></tr>")
        out.append("</table>")
        out.append('<p>引数の書き方は<a href="syntax.html">引数の形式</a>を見てください。</p>')
    else:
        out.append("<p>引数はありません。キーワードだけを 1 行に書きます (後ろに何か書くと文法エラー)。</p>")
    out += ["<h2>動作</h2>", f"<p>{t['run']}</p>", "<h2>メッセージとログ</h2>",
            "<p>実行 (F5) 前の検査で出るメッセージ (行が選択され、実行は始まりません):</p><ul>"]
    checks = [] if t["ctx"] in (101, 102) else [T.SYNTAX_ERR]
    if t["ctx"] == 103:
        checks = []
    for text in checks + t["compile"]:
        out.append(f"<li>{message(text)}</li>")
    if t["ctx"] in (101, 102):
        out.append("<li>ありません (行の先頭の文字だけで決まります)。</li>")
    out.append("</ul>")
    if t["lines"]:
        out.append("<p>実行中にデータ画面へ書かれる行・メッセージ "
                   '(<a href="datawin.html">データ画面の行</a>、<a href="errors.html">エラー番号</a>):</p><ul>')
        for text in t["lines"]:
            out.append(f"<li>{message(text)}</li>")
        out.append("</ul>")
    else:
        out.append("<p>実行中に書かれる行はありません。</p>")
    if any("%d" in text or "%s" in text for text in checks + t["compile"] + t["lines"]):
        out.append("<p>%d には行番号・バイト数・エラー番号などの数値が、%s にはラベル名やファイル名が入ります。"
                   "データ画面の行には時刻と実行中の行番号が付きます。</p>")
    out += ["<h2>例</h2>", f'<pre class="example">{esc(t["example"])}</pre>']
    if t["see"]:
        out += ["<h2>関連項目</h2>", "<p>" + "、".join(link(s) for s in t["see"]) + "</p>"]
    return page(keyword_of(t["syntax"]), "\n".join(out), t["family"])


def family_list(family):
    rows = [t for t in T.topics if t["family"] == family]
    out = ["<table><tr><th>文</th><th>働き</th></tr>"]
    for t in rows:
        out.append(f'<tr><td><a href="{t["ctx"]}.html"><code>{esc(t["syntax"])}</code></a></td>'
                   f"<td>{esc(t['title'])}</td></tr>")
    out.append("</table>")
    return "\n".join(out)


def family_page(ctx):
    family, title, body = T.FAMILY_PAGES[ctx]
    return page(title, f"<h1>{esc(title)}</h1>\n{body}\n<h2>この種類の文</h2>\n{family_list(family)}",
                family)


EXTRA_PAGES = {
    "syntax.html": ("引数の形式と検査のメッセージ", """
<p>シーケンスは 1 行に 1 文です。キーワードは大文字小文字を区別せず (<code>send_stx</code> は <code>SEND_STX</code>)、
引数を取る文はキーワードの直後に括弧を書きます。<code>GOTO (</code> のように間に空白を入れると、どの文にも当たらず
「解析不可能です。」になります。行頭と行末の空白・タブ・全角空白は無視されます。</p>
<h2>引数の形式</h2>
<table><tr><th>形式</th><th>書き方</th><th>例</th></tr>
<tr><td>数値</td><td>10 進数。数字でない文字で読むのをやめ、残りは無視。0 は数字 0 一文字のときだけ 0 として受け付ける
(<code>00</code> は不可)</td><td><code>LOOP(12)</code></td></tr>
<tr><td>語</td><td>決められた語を引用符なしで。大文字小文字は区別しない</td><td><code>PARITY(E)</code>, <code>WIN_LOG(CLS)</code></td></tr>
<tr><td>バイト</td><td>引用符の中に 16 進 2 桁ちょうど (内側の前後の空白は可)</td><td><code>STX_CHAR("02")</code></td></tr>
<tr><td>16進データ</td><td>引用符の中に 16 進 2 桁を続けて (間に空白は不可)</td><td><code>SENDX("0D0A")</code></td></tr>
<tr><td>文字列</td><td>引用符の中の文字。空白もデータ。エスケープ \\a \\b \\f \\n \\r \\t \\v \\' \\" \\? \\\\ が使える。
日本語は Shift-JIS のバイトになる</td><td><code>SENDS("AT\\r")</code></td></tr>
<tr><td>ファイル名・コマンド行</td><td>引用符の中に 1 文字以上 (前後の空白は除かれる)</td><td><code>RBUFF_FILE("rx.dat")</code></td></tr>
<tr><td>ラベル</td><td>引用符の中にラベル名。大文字小文字を区別。条件判断と割り込みでは "" が使える</td><td><code>GOTO("START")</code></td></tr>
<tr><td>制御文字名</td><td>"STX" "ETB" "ETX" "EOT" "ENQ" "ACK" "NAK" (大文字) または ""</td><td><code>RECE_CTRL("ACK", "NAK", "", "", "")</code></td></tr>
</table>
<p>引数は最大 10 個、カンマで区切ります。<code>(a,,b)</code> や <code>(,a)</code> は文法エラー、<code>()</code> は引数なしと同じです。
引用符の外のバックスラッシュ、閉じていない引用符、最後の閉じ括弧の後ろの文字は文法エラーです。</p>
<h2>行の種類</h2>
<p>空の行、<a href="101.html">* コメント行</a>、<a href="102.html">% ログコメント行</a>、<a href="103.html">: ラベル行</a>、
それ以外は文の行です。コメントは行全体で書き、文の後ろには書けません。</p>
<h2>実行前の検査のメッセージ</h2>
<p>実行 (F5) はまず全体を検査し、最初の誤りで止まってその行を選択し、次のどれかを表示します (%d は 1 から数えた行番号)。</p>
<ul>
<li>行数が処理範囲を超えています。<br>行数を減らして下さい。 (55000 行まで)</li>
<li>１行の文字数が処理範囲を超えています。<br>文字数を減らして下さい。<br>【%d:行目】 (1 行は 253 バイトまで、最後の行は 255)</li>
<li>ラベル数が処理範囲を超えています。<br>ラベル数を減らして下さい。 (500 個まで)</li>
<li>ラベル名が長すぎます。<br>ラベル名を変更して下さい。<br>【%d:行目】 (64 文字まで)</li>
<li>ラベル名[%s]が重複しています。<br>ラベル名を変更して下さい。<br>【%dと%d:行目】</li>
<li>解析不可能です。<br>【%d:行目】 (どの文でもない行)</li>
<li>文法エラーです。<br>【%d:行目】 (引数の数・形式・範囲の誤り)</li>
<li>ラベルが定義されていません。<br>【%d:行目】</li>
<li>ジャンプ先が同一です。<br>【%d:行目】 (条件判断の 2 つの飛び先が同じ行)</li>
<li>シフトJIS(CP932)で表せない文字があります。<br>文字を置き換えて下さい。<br>【%d:行目】 (絵文字など。<a href="files.html">シーケンスファイル</a>)</li>
</ul>
<p>同じ検査はコマンド行の <code>pelnor --check FILE</code> でもできます (<a href="headless.html">ヘッドレス実行</a>)。</p>
"""),
    "datawin.html": ("データ画面の行", """
<p>送信・受信・ログの 3 つのデータ画面には、実行中に起きたことが 1 行ずつ書かれます。</p>
<pre>09:05.07 [   12] 【送信終了】 3 バイト送信
09:05.07 [   12] 0x02(STX)   0x41(A)     0x42(B)     0x03(ETX)   0x0D(---)
                 0x0A(---)   0x8A(---)</pre>
<ul>
<li>1～8 バイト目: 時刻 (時:分.秒)、9 バイト目: 空白、10～17 バイト目: <code>[%5d] </code> で書いた実行中のシーケンスの行番号 (1 から)。</li>
<li>バイトのダンプは 1 行 5 バイト。続きの行は 17 個の空白で始まります。</li>
<li>バイトの名前: 設定された制御文字は (STX) (ETB) (ETX) (EOT) (ENQ) (ACK) (NAK)、0x00 は (NUL)、0x20～0x7F は文字そのもの、ほかは (---)。</li>
<li>各画面は 55,000 バイトまでで、あふれると古い行から 10 行ずつ消えます。</li>
</ul>
<h2>行の移動 (F12・ダブルクリック)</h2>
<p>シーケンス画面で F12 を押すと、3 つのデータ画面それぞれで、カーソルのある行が書いた次の行を選択します
(画面の終わりまで行くと先頭に戻ります)。データ画面で F12 を押すかダブルクリックすると、その行 (続きの行なら上の行) を書いた
シーケンスの行を選択し、ほかの 2 つのデータ画面で同じ秒の行を選択します。同じ秒に書かれた行は区別できません。</p>
<h2>キーワードヘルプ (F1)</h2>
<p>シーケンス画面で文字を選択して F1 を押すと、その行の文のページが開きます。選択がないとき、どの文でもない行ではこの目次が開きます。</p>
"""),
    "ports.html": ("ポートの割り当てとループバック装置", """
<p>シーケンスの <code>PORT(1)</code>～<code>PORT(9)</code> が選ぶ COM1～COM9 は、設定ファイル
(<code>~/.config/Pelnor/Pelnor.ini</code>、<code>XDG_CONFIG_HOME</code> があればその下) の「通信ポート」セクションで
実際の装置に割り当てます。キーは COM1～COM9、値は装置です。</p>
<table><tr><th>値</th><th>意味</th></tr>
<tr><td><code>/dev/ttyUSB0</code> など</td><td>その tty 装置 (USB シリアル変換器、内蔵シリアルポート、疑似端末)</td></tr>
<tr><td><code>usb:VID:PID[:SERIAL]</code></td><td>USB の識別 (ベンダー ID、プロダクト ID、シリアル番号) で選ぶ USB シリアル変換器。差し込む場所や順番が変わっても同じ変換器を開く (<code>pelnor --list-ports</code> が識別を表示する)</td></tr>
<tr><td><code>loop</code></td><td>内蔵ループバック装置</td></tr>
<tr><td><code>tcp://HOST:PORT</code></td><td>TCP の相手 (ネットワーク越しの装置やシミュレータ) とのバイト列</td></tr>
<tr><td><code>rfc2217://HOST:PORT</code></td><td>ネットワークのシリアルサーバー (Telnet COM ポート制御) のシリアルポート。速度などの設定と制御線も伝わる</td></tr>
<tr><td><code>pty:PATH</code></td><td>Pelnor が疑似端末の相手側になる。試験するプログラムは PATH をシリアルポートとして開く (<a href="journal.html">試験用の装置</a>)</td></tr>
<tr><td><code>replay:JOURNAL</code></td><td>記録したセッション記録の相手側を再生する。<code>replay:JOURNAL?speed=10</code> で待ち時間を 1/10 にする (<a href="journal.html">試験用の装置</a>)</td></tr>
</table>
<p>既定値は COM1 が <code>/dev/ttyS0</code>、…、COM9 が <code>/dev/ttyS8</code> です。
デスクトッププログラムでは「通信ポートの割り当て」ダイアログで選べます。今ある装置は tty 装置名、
<code>/dev/serial/by-id</code> の名前、USB 変換器なら <code>usb:</code> の識別の形で一覧にあり、値を直接入力もできます。
<a href="headless.html">ヘッドレス実行</a>では <code>--port N=装置</code> でその実行だけ割り当てを変えられます。</p>
<h2>内蔵ループバック装置</h2>
<p><code>loop</code> を割り当てたポートは、折り返しプラグを付けたポートのように、送ったバイトがそのまま受信側に戻ります。
制御線も折り返しプラグと同じで、RTS が CTS に、DTR が DSR と RLSD に戻り、RING は常にオフです。速度・データ長・パリティなどの
設定はすべて受け付けます。読まれずにたまったデータが 65536 バイトを超えると、あふれた分は受信バッファオーバーの回線エラーになります。
相手の装置がなくてもシーケンスの送受信・条件判断・制御線の判断を試せます。</p>
<h2>ネットワーク越しのポート</h2>
<p><code>tcp://ホスト:ポート</code> は TCP で相手とバイト列をそのままやり取りします (ser2net の raw モードや装置のシミュレータなど)。
制御線はなく、制御線の操作と判断はエラー番号 1 になります。速度などの設定は受け付けますが相手には伝わりません。</p>
<p><code>rfc2217://ホスト:ポート</code> はシリアルデバイスサーバー (RFC 2217、Telnet COM ポート制御) のシリアルポートを使います。
<code>OPEN</code> で速度・データ長・パリティ・ストップビット・フロー制御がサーバーに送られ、DTR・RTS の操作、
CTS・DSR・RING・RLSD の判断、回線エラーの検出もローカルのポートと同じように働きます。
サーバーが DSR を報告しない装置では <code>DSR_FLOW(0)</code> を指定してください。</p>
<p>IPv6 のアドレスは <code>[::1]:2217</code> のように角かっこで囲みます。接続できないときは 1225 (拒否された)、
11001 (ホスト名が見つからない)、1231・1232 (届かない)、3 秒以内に応答がないときは 1460 になります。
<code>OPEN</code> が接続や応答を待っているあいだも停止 (ツールバーのボタン・F10・Shift+F5) と
ウィンドウを閉じる操作はすぐに効き、待たずに実行を止めます。そのあいだ、ほかのクリックやキーは受け付けません。
実行中に接続が切れると「通信ポートでエラーです。」を表示して実行を止めます。</p>
<h2>装置を使うときの注意</h2>
<ul>
<li>ほかのプログラムが使っているポートは開けません (エラー番号 5)。</li>
<li>ない装置はエラー番号 2 です。tty 装置への権限がないとき (dialout グループに入っていないなど) は 5 です。</li>
<li>疑似端末には制御線 (CTS・DSR・RING・RLSD・DTR・RTS) がなく、パリティや 7 ビットの設定も受け付けません。</li>
</ul>
<p>エラー番号の一覧は<a href="errors.html">エラー番号</a>にあります。</p>
"""),
    "errors.html": ("エラー番号", """
<p>ログの「【ポートＯＰＥＮ(OPEN)エラー[%d]】」などの番号は、ポート操作 (および <code>EXEC(</code>・<code>DELFILE(</code>)
のエラー番号です。どの環境でも同じシーケンス・同じログになるよう、次の番号を使います。
<code>IF_ERR(</code> はこの番号が 0 かどうかを調べ、<code>COMMERR_CLR</code> で 0 に戻ります。</p>
<table><tr><th>番号</th><th>意味</th><th>主な原因</th></tr>
<tr><td>1</td><td>この装置ではできない操作</td><td>制御線のない装置 (疑似端末) で制御線を操作した</td></tr>
<tr><td>2</td><td>装置・ファイルがない</td><td>割り当てた装置がない、削除するファイルがない</td></tr>
<tr><td>3</td><td>パスがない</td><td>途中のディレクトリがない</td></tr>
<tr><td>5</td><td>アクセスが拒否された</td><td>ほかのプログラムが使用中、権限がない、ディレクトリを指定した</td></tr>
<tr><td>6</td><td>ポートが開いていない</td><td><code>OPEN</code> 前の制御線操作・状態取得</td></tr>
<tr><td>80</td><td>ファイルがすでにある</td><td></td></tr>
<tr><td>87</td><td>設定が正しくない</td><td>装置が受け付けない速度・データ長・パリティ</td></tr>
<tr><td>183</td><td>すでに開いている</td><td><code>OPEN</code> を二度実行した</td></tr>
<tr><td>206</td><td>名前が長すぎる</td><td></td></tr>
<tr><td>997</td><td>書き込みが終わらなかった</td><td>相手が受け取らない (フロー制御で止まっている)</td></tr>
<tr><td>1117</td><td>入出力エラー</td><td>USB 変換器が抜かれた、回線が切れた</td></tr>
<tr><td>1225</td><td>接続を拒否された</td><td>ネットワークの装置 (tcp://・rfc2217://) が接続を受け付けない</td></tr>
<tr><td>1231</td><td>ネットワークに届かない</td><td></td></tr>
<tr><td>1232</td><td>ホストに届かない</td><td></td></tr>
<tr><td>1460</td><td>タイムアウト</td><td>書き込みの時間切れ、ネットワークの装置が時間内に応答しない</td></tr>
<tr><td>11001</td><td>ホスト名が見つからない</td><td>ネットワークの装置のホスト名を引けない</td></tr>
<tr><td>0x20000000 + n</td><td>ほかのシステムエラー</td><td>n は Linux の errno の値</td></tr>
</table>
<h2>回線エラー</h2>
<p>ポートが報告する回線エラーは、エラー番号とは別に記録され (<code>IF_COMMERR(</code>・<code>ERR_CLR</code>)、
ログ・受信・送信の 3 画面に次の行で書かれます: 【ブレーク条件検出】【フレーミングエラー】【通信中Ｉ／Ｏエラー】
【モードサポートエラー】【オーバーランエラー】【デバイス受信バッファオーバーエラー】【パリティエラー】
【デバイス送信バッファオーバーエラー】。<code>INT_COMMERR(</code> で処理を登録できます。</p>
"""),
    "files.html": ("シーケンスファイルの文字コードと改行", """
<p>シーケンスファイル (.seq) は Windows で作ったもの (シフトJIS・CR LF) も、Linux のエディタで作ったもの (UTF-8・LF) も、
画面でもヘッドレス実行 (<code>--check</code>・<code>--run</code>) でも同じように読みます。</p>
<h2>改行</h2>
<p>CR LF、LF、CR 単独のどれも 1 行の終わりです。保存するときはファイルでいちばん多く使われている改行で書きます
(同じ数なら先に出てくるもの)。新しいファイルは CR LF です。</p>
<h2>文字コードの判定</h2>
<ol>
<li>先頭に UTF-8 の BOM (EF BB BF) があれば UTF-8。</li>
<li>ASCII だけのファイル、UTF-8 として正しくないファイルはシフトJIS (CP932)。半角カナ、NEC・IBM 拡張文字を含む
Windows のファイルはこれまでどおりバイトのまま読み、そのまま保存します。</li>
<li>UTF-8 として正しく、シフトJIS として正しくないファイルは UTF-8。</li>
<li>どちらとしても正しいファイルは、UTF-8 として読んだときにかな・漢字・全角文字があるか、2 バイトの UTF-8 文字
(U+0080～U+07FF、ラテン文字・ギリシャ文字など) がなければ UTF-8、それ以外はシフトJIS
(シフトJIS の半角カナを UTF-8 として読むとラテン文字などになり、かなや漢字にはならないため)。</li>
</ol>
<p>UTF-8 のファイルも、文字列はシフトJIS のファイルと同じバイトで送られ、画面・ログ・メッセージにも同じ文字で出ます。
シフトJIS で表せない文字 (絵文字など) のある行は、実行前の検査で「シフトJIS(CP932)で表せない文字があります。」になります。
保存するときは読んだときの文字コード (と BOM) のまま書きます。</p>
<h2>シフトJIS で表せない文字を入力したとき</h2>
<p>シフトJIS のファイルに、シフトJIS で表せない文字 (<code>é</code> や絵文字など) を入力して保存すると、
その行を示して「UTF-8 で保存」か「編集に戻る」かをたずねます。Enter と Esc は「編集に戻る」で、ファイルには何も書きません。
文字を「?」に置き換えて書くことはありません。「UTF-8 で保存」を選ぶと、そのファイルはそれから UTF-8 で保存されます。
読み直すとシフトJIS と判定されてしまう内容 (ラテン文字だけなど、上の 4) のときは、UTF-8 と読まれるよう先頭に BOM を付けます。
ログアウトなどで終了させられたときの「ファイル名.save」も同じ規則で書きます。</p>
"""),
    "journal.html": ("セッション記録と試験用の装置 (pty:・replay:)", """
<h2>セッション記録 (--record)</h2>
<p><code>pelnor --run FILE --record 記録ファイル</code> は、ポートで起きたことを起きたときに 1 行ずつ書きます。
UTF-8 のテキストで、1 行が 1 つの出来事です。画面では「ｵﾌﾟｼｮﾝ」メニューの「実行を記録...」で記録ファイルを置くフォルダを選ぶと、
実行のたびにそのフォルダへ「シーケンス名_年月日-時分秒.journal」(例: <code>test_20261218-153639.journal</code>) を書きます。
同じ名前のファイルがすでにあるとき (同じ秒に始めた実行など) は上書きせず、<code>test_20261218-153639-2.journal</code> のように番号を付けます。
もう一度選ぶと記録をやめます。この設定とフォルダは設定ファイルの「記録」セクションに残ります。記録ファイルを作れないときは実行しません。</p>
<pre>2026-12-18T15:36:39.123456+09:00 OPEN COM1 9600 8N1 cts=1 dsr=1 dtr=1 dsrsense=1 rts=1 xon=0 xoff=0 device=/dev/ttyUSB0
2026-12-18T15:36:39.123456+09:00 NOTE sequence: /home/user/test.seq sha256=9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08
2026-12-18T15:36:39.123502+09:00 NOTE line 4: SENDS("AB")
2026-12-18T15:36:39.123520+09:00 TX 41 42
2026-12-18T15:36:39.141001+09:00 NOTE line 5: RECE_CTRL("ACK", "NAK", "", "", "")
2026-12-18T15:36:39.141007+09:00 RX 06
2026-12-18T15:36:40.002311+09:00 CLOSE COM1</pre>
<p>行は、時刻 (その時点の地方時、マイクロ秒と UTC からの差つき)、空白、種類、空白とデータです。</p>
<table><tr><th>種類</th><th>データ</th></tr>
<tr><td><code>TX</code></td><td>送ったバイト。大文字の 16 進 2 桁を 1 つの空白で区切る</td></tr>
<tr><td><code>RX</code></td><td>受け取ったバイト (ポートから読んだ順)</td></tr>
<tr><td><code>OPEN</code></td><td><code>COMn 速度 フレーム</code> (8N1、7E2 など) とフロー制御の設定、最後に <code>device=</code> と装置</td></tr>
<tr><td><code>CLOSE</code></td><td><code>COMn</code></td></tr>
<tr><td><code>LINES</code></td><td>相手の制御線が変わったあとの状態 <code>CTS=1 DSR=1 RI=0 DCD=0</code>。シーケンスが自分の線を切り替えたときは <code>DTR=0</code>・<code>RTS=1</code></td></tr>
<tr><td><code>ERROR</code></td><td>回線エラーの名前 (FRAME、PARITY、OVERRUN、BREAK、RXOVER、TXFULL、IOE、MODE)。説明があれば <code>: </code> のあとに続く</td></tr>
<tr><td><code>NOTE</code></td><td>メモ。<code>line N: 文</code> はそのあとの <code>TX</code> を送った、または <code>RX</code> を読んだシーケンスの行 (1 から)。
<code>sequence: パス sha256=ハッシュ</code> は最初の <code>OPEN</code> のすぐ後に書く、記録したシーケンスの絶対パスとその中身の SHA-256
(<code>sha256sum</code> と同じ値)。<code>far end settings:</code> は pty: の相手プログラムが選んだ設定</td></tr>
</table>
<p><code>TX</code>・<code>RX</code> 以外のデータの中の \\ は <code>\\\\</code>、制御文字は <code>\\xNN</code> と書くので、1 つの出来事は必ず 1 行です。
送信・受信の前の <code>NOTE</code> は、送った (読んだ) 行か向きが前のデータと違うとき、または間にほかの出来事があったときに書きます。
受信を読んだ行を書かない古い記録では、受信の前に行の <code>NOTE</code> はありません。</p>
<p>出来事は、その出来事を起こした処理 (実行の 1 刻み) が終わるとすぐファイルに書かれます。実行が強制終了されても、
それまでの記録は残ります。記録ファイルに書けなくなったときは「通信ポートでエラーです。」で実行を止め、
ヘッドレス実行ではどのファイルに書けなかったかを標準エラーに書きます。記録が途中で黙って欠けることはありません。</p>
<h2>pty:PATH: 試験するプログラムの相手になる</h2>
<p><code>pty:PATH</code> を割り当てたポートを <code>OPEN</code> すると、Pelnor は疑似端末を作り、PATH をその端末 (/dev/pts/N) への
シンボリックリンクにします。試験する Linux のプログラムは PATH をシリアルポートとして開きます。
リンクは <code>CLOSE</code>・実行の終わり・Ctrl+C・SIGTERM で消えます。</p>
<ul>
<li>PATH がすでにあるときは開けません (エラー番号 80)。何も上書きしません。ただし強制終了された実行が残した
リンク (/dev/pts への、もうない端末へのリンク) は作り直します。PATH のディレクトリがないときはエラー番号 2 です。</li>
<li>プログラムが PATH を開く前に送ったバイトは疑似端末にたまり、プログラムが開くと読めます。ただし開くときに受信バッファを
捨てるプログラム (pyserial など) には届きません。たまったバイトが約 20 KB を超えると、フロー制御で止められたときと同じく
送信は時間切れ (エラー番号 1460) になります。</li>
<li>プログラムが PATH を閉じても回線の切断にはならず、実行は続きます。プログラムはまた開けます。
その間に送ったバイトは上と同じく次に開いたときに読めます。ログには何も書きません。</li>
<li>プログラムが選んだ速度とストップビットは、通信情報画面に表示し、セッション記録に <code>NOTE far end settings:</code> として
書きます。Pelnor は 20 ms ごとと受信のたびに設定を見るので、受信するだけのプログラムの設定も記録に残り、
設定のすぐあとに送ったバイトより前に書かれます。疑似端末にはデータ長とパリティがないので、いつも 8 ビット・パリティなしです。
シーケンスの速度・パリティなどの設定はすべて受け付けます。</li>
<li><code>XOUT_CTRL(1)</code> のときは、tty と同じように、プログラムが送った XOFF (<code>XOFF_CHAR(</code> の文字) で送信を止め、
XON (<code>XON_CHAR(</code> の文字) で続けます。この 2 つの文字はデータとして受信しません。</li>
<li>制御線と回線エラーはありません。ほかの疑似端末と同じく、制御線の操作と判断はエラー番号 1 です。</li>
</ul>
<h2>replay:JOURNAL: 記録した相手を再生する</h2>
<p><code>replay:記録ファイル</code> は、記録ファイルの <code>OPEN</code>～<code>CLOSE</code> (セッション) の相手側を、
OPEN ごとに 1 つずつ演じます。実行の中で COM<i>n</i> を k 回目に開くと、<code>OPEN COM<i>n</i></code> で始まる k 番目のセッションを再生します。
<code>CLOSE</code> して速度を変えてからまた <code>OPEN</code> するシーケンスも、記録した順にそれぞれのセッションの相手に出会います。
2 つのポートを使った実行の記録では、ポートごとにそのポートのセッションを再生します。
記録に COM<i>n</i> のセッションが 1 つもない (別の番号のポートで記録した) ときは、すべてのセッションを順に再生します。
実行するたび (もう一度実行したとき、<code>--run a.seq b.seq</code> のそれぞれのシーケンス) に最初のセッションから始めます。
OPEN の設定 (速度・データ長など) は記録と比べません。比べるのはバイトだけです。
シーケンスが記録どおりのバイト (<code>TX</code>) を送ると、1 バイトずつ比べたうえで、記録の待ち時間を守って
受信したバイト (<code>RX</code>) を返します。相手の制御線の変化 (<code>LINES</code>) と回線エラー (<code>ERROR</code>) も再生します。
<code>?speed=N</code> を付けると待ち時間を 1/N にします (<code>replay:rec.journal?speed=10</code>)。</p>
<ul>
<li>記録と違うバイトを送ると、そこで再生をやめ、回線エラー【通信中Ｉ／Ｏエラー】と、
記録ファイルの何行目の何バイト目が違ったかをログに書きます:
【リプレイ不一致】ジャーナル 12 行目の 3 バイト目: 記録 42、送信 43</li>
<li>セッションの終わりに来たあとは何も返しません。そのあとに送ると同じく不一致になります:
【リプレイ不一致】ジャーナル 20 行目の CLOSE の後に送信: 5A</li>
<li>記録にあるセッションより多く開くと、そのポートは何も返さず、最初に送ったバイトで不一致になります。
ログには記録ファイルの最後の行を書きます: 【リプレイ不一致】ジャーナルの終わり（40 行目）の後に送信: 41</li>
<li>セッションに相手の制御線 (<code>LINES CTS=...</code>) がないときは、疑似端末と同じく制御線はありません (エラー番号 1)。</li>
<li>記録ファイルがないときはエラー番号 2、読めない行があるときは 87 です。ログの OPEN エラーの次の行に
ファイルと行と理由を書きます (<code>pelnor --run</code> は標準エラーにも): 【リプレイ】ジャーナルを読めません: rec.journal:12: 理由</li>
</ul>
<p>実機を相手に <code>--record</code> で記録したシーケンスを、机上や CI で <code>--port 1=replay:記録ファイル</code> として
もう一度実行できます。</p>
<h2>2 つのポートの記録 (タップ)</h2>
<p><a href="tap.html">タップ</a> (<code>pelnor --tap</code>) の記録は 2 つのポートを 1 つのファイルに書くので、
各行の種類の前にポートを書きます。COM1 は試験するプログラムの側 (A)、COM2 は装置の側 (B) です。</p>
<pre>2027-01-03T10:26:31.577090+09:00 COM1 RX 02 41
2027-01-03T10:26:31.577097+09:00 COM2 TX 02 41
2027-01-03T10:26:31.601230+09:00 COM2 RX 06
2027-01-03T10:26:31.601236+09:00 COM1 TX 06</pre>
<p>COM2 の <code>TX</code> は装置へ送ったバイト、<code>RX</code> は装置から来たバイト、COM1 の <code>RX</code> はプログラムが送ったバイト、
<code>TX</code> はプログラムに渡したバイトです。ポートを書かない行 (1 つのポートの記録の形) もそのまま読めます。
<code>replay:</code> とタイムラインは両方の形を読みます。2 つのポートの記録のセッションは、そのポートの行だけでできています。</p>
"""),
    **TOOL_PAGES,
    "debugger.html": ("デバッガ (ブレークポイント・一時停止・ステップ)", """
<p>実行中のシーケンスを止めて、どこを実行しているか、スタック・割り込み・タイマー・受信バッファがどうなっているかを
見ながら 1 文ずつ進められます。操作は ﾃﾞﾊﾞｯｸﾞ メニューとツールバーの一時停止ボタンにあります。
下のキーは標準のキー配置のものです。開発環境風のキー配置 (F10 でステップ オーバー) は
<a href="keys.html">キー操作</a>を見てください。</p>
<table><tr><th>キー</th><th>操作</th></tr>
<tr><td>F9</td><td>カーソル行のブレークポイントを設定・解除 (行番号の左をクリックしても同じ)。実行中・一時停止中もできる</td></tr>
<tr><td>F5</td><td>実行。一時停止中は続行</td></tr>
<tr><td>Ctrl+F5</td><td>一時停止 (ツールバーの一時停止ボタン)</td></tr>
<tr><td>F8</td><td>ステップ オーバー: 次の文まで。<code>CALL(</code> はサブルーチンが戻るまで、その間に入った割り込みの処理も止まらずに進む。
実行していないときは、実行を始めて最初の文の前で一時停止する</td></tr>
<tr><td>F11</td><td>ステップ イン: 次の文まで (サブルーチンや割り込み処理の中にも入る)。実行していないときは F8 と同じく最初の文の前で止まる</td></tr>
<tr><td>Shift+F11</td><td>ステップ アウト: いまのサブルーチン (または割り込み処理) が <code>RET</code> で戻った次の文まで。メインでは次に止まるところまで</td></tr>
<tr><td>Ctrl+F10</td><td>カーソル行まで実行</td></tr>
<tr><td>F10</td><td>停止。一時停止中は「一時停止中の実行を終了しますか？」とたずねる (Enter と Esc は一時停止のまま)</td></tr>
</table>
<p>標準のキー配置では F10 は停止なので、ステップ オーバーは F8 です。Shift+F1～Shift+F9 はユーザーボタンです。</p>
<h2>止まるところ</h2>
<ul>
<li>ブレークポイントの行の文を実行する前。注釈 (<code>*</code>)・ラベル・空の行に置くと、その次の文で止まります。
ループの中では回るたびに、割り込み処理の中では割り込みが入るたびに止まります。</li>
<li>条件付きブレークポイントでは、その行に来たとき条件が成り立つときだけ (下の「条件付きブレークポイント」)。</li>
<li>「割り込みで止める」で「すべての割り込み」か 1 つの割り込み (受信・回線エラー・タイマー 1～9・ボタン 1～9) を選ぶと、その割り込みを受け付けたとき、処理の最初の文を実行する前。選んだもの以外の割り込みでは止まりません。</li>
<li>「止まるｴﾗｰで止める」をオンにすると、止まるエラー (スタックエラーなど) のメッセージのあと、実行を終える前。
状態を見てから続行・ステップ・停止のどれかで実行を終えます。</li>
</ul>
<h2>条件付きブレークポイント</h2>
<p>カーソルを行に置いて ﾃﾞﾊﾞｯｸﾞ メニューの「条件付きﾌﾞﾚｰｸﾎﾟｲﾝﾄ」を選び、止まる条件を入力します (その行にブレークポイントが
なければ作ります。空にするとふつうのブレークポイントになります)。条件付きのブレークポイントは、行番号の左の赤い丸の
中が白くなります。読めない条件は、何文字目がどう違うかを示して入力し直しになります。</p>
<table><tr><th>条件</th><th>成り立つとき</th></tr>
<tr><td><code>rx has "OK"</code></td><td>受信バッファにそのバイト列がある。<code>\\r \\n \\t \\\\ \\" \\xNN</code> が使える</td></tr>
<tr><td><code>rx has 06</code>、<code>rx has 4F 4B 0D</code></td><td>同じく、16 進 2 桁のバイトで書いたもの (<code>15</code> は 16 進の 15 = NAK)</td></tr>
<tr><td><code>rxlen &gt;= 10</code></td><td>受信バッファのバイト数と比べて</td></tr>
<tr><td><code>hits = 3</code></td><td>この行に来た回数 (今回を含む。実行のたびに 0 から)。ループの 3 回目だけ止まる</td></tr>
<tr><td><code>cts off</code>、<code>dsr on</code></td><td>信号線 (<code>cts dsr ring rlsd</code>) が OFF (<code>off</code> または <code>low</code>) / ON (<code>on</code> または <code>high</code>)。ポートを開いていなければ成り立たない</td></tr>
<tr><td><code>not</code> 条件、条件 <code>and</code> 条件、条件 <code>or</code> 条件、<code>( )</code></td><td>組み合わせ。<code>and</code> が <code>or</code> より先</td></tr>
</table>
<p>比較は <code>= == != &lt; &lt;= &gt; &gt;=</code>、数は 0～999999999 です。語は大文字でも小文字でもかまいません。
例: <code>rx has "NG" or rxlen &gt; 100</code>、<code>hits &gt;= 5 and cts off</code>。
条件はブレークポイントといっしょにファイルごとにプロファイル (<code>[BreakpointConditions]</code>) に保存されます。</p>
<h2>一時停止中</h2>
<ul>
<li>文は実行しません。シーケンス画面は実行中と同じく編集できず、止まっている行に印 (黄色の矢印と背景) が付きます。
ステータスバーは「【一時停止中】N 行目」です (実行中は「【実行中】N 行目」で、N は待っている文または実行した文の行)。</li>
<li>シーケンスのタイマー (<code>INT_T1(</code>～<code>INT_T9(</code>、<code>SLEEP(</code>、受信の <code>TIME_OUT(</code>) は止まり、
続行すると残りの時間から進みます。「一時停止中も時間を進める」をオンにすると時間は止まらず、一時停止中に
時間になったものは続行したときにすぐ起きます。</li>
<li>受信したデータはドライバの受信キューにたまり、続行してから受信画面に出ます。</li>
</ul>
<h2>実行状態の画面</h2>
<p>ｳｨﾝﾄﾞｳ メニューの「実 行 状 態」で開きます。止まっている行と理由 (ブレークポイントの行ではそこに来た回数も)、戻り先スタック (呼んだ <code>CALL(</code> の行、
または割り込みが入った行)、ループスタック (<code>LOOP(</code> の行と残りの回数)、割り込み (処理中かどうか、
設定されている割り込みと処理の行、待っている割り込み)、タイマーの残り時間、信号線 (CTS・DSR・RING・RLSD) と
エラーコード、受信バッファと送信バッファの長さを表示します。受信バッファは 1 行 16 バイトで、左の位置は文と同じく
1 から数えた 10 進、バイトは 16 進、右はその文字です (先頭の 65536 バイトまで)。
スタックや割り込みの行をクリックすると、シーケンス画面のその行へ移ります。</p>
<p>一時停止するたびに、前の一時停止から変わったところ (スタック・割り込み・タイマーの行、受信バッファの行、信号線、
送信バッファの長さ) を黄色で示します。実行が終わると、画面は「実行していません」だけになります。</p>
<h2>ブレークポイントの保存</h2>
<p>ブレークポイントはファイルごとにプロファイル (<code>[Breakpoints]</code>) に保存され、次に開いたときも付いています。
行を挿入・削除すると行といっしょに動き、保存したときの行番号で記録されます。行の先頭で Enter を押したときや
行の先頭に複数行を貼り付けたときは、行の文字といっしょに下へ動きます。</p>
<p>ヘッドレス実行では <code>pelnor --run FILE --trace</code> で、実行した文を 1 行ずつ標準エラーに書けます
(<a href="headless.html">ヘッドレス実行</a>)。</p>
"""),
    "keys.html": ("キー操作 (キー配置・編集・終了)", """
<p>ｵﾌﾟｼｮﾝ メニューの「キー配置」で 2 つのキー配置から選べます。選んだものはプロファイル (<code>[Keys]</code>) に保存されます。
メニューの項目とツールバーのヒントには、選んだ配置のキーが出ます。</p>
<table><tr><th>操作</th><th>標準 (既定)</th><th>開発環境風</th></tr>
<tr><td>実行・続行</td><td>F5</td><td>F5</td></tr>
<tr><td>停止</td><td>F10</td><td>Shift+F5</td></tr>
<tr><td>一時停止</td><td>Ctrl+F5</td><td>Ctrl+F5</td></tr>
<tr><td>ステップ オーバー</td><td>F8</td><td>F10 (F8 も)</td></tr>
<tr><td>ステップ イン / アウト</td><td>F11 / Shift+F11</td><td>F11 / Shift+F11</td></tr>
<tr><td>カーソル行まで実行</td><td>Ctrl+F10</td><td>Ctrl+F10</td></tr>
<tr><td>ユーザーボタン 1～9</td><td>Shift+F1～Shift+F9</td><td>Ctrl+Shift+F1～Ctrl+Shift+F9</td></tr>
<tr><td>すべて選択</td><td>(メニュー)</td><td>Ctrl+A</td></tr>
<tr><td>やり直し</td><td>Ctrl+Shift+Z</td><td>Ctrl+Y、Ctrl+Shift+Z</td></tr>
<tr><td>行の削除</td><td>Ctrl+Y</td><td>Ctrl+Shift+Y</td></tr>
<tr><td>行頭まで削除</td><td>Ctrl+A</td><td>Ctrl+Shift+A</td></tr>
</table>
<h2>編集のキー (どちらの配置でも)</h2>
<table><tr><th>キー</th><th>操作</th></tr>
<tr><td>Ctrl+Z</td><td>元に戻す。保存したときの文まで戻すと、変更はなかったことになります (閉じるときにたずねません)</td></tr>
<tr><td>Ctrl+Shift+Z</td><td>やり直し (編集メニューの「やり直し」)</td></tr>
<tr><td>Ctrl+T</td><td>カーソルから行末まで削除</td></tr>
<tr><td>Ctrl+B</td><td>行の複製</td></tr>
<tr><td>Ctrl+Up / Ctrl+Down</td><td>先頭へ / 最後の行へ</td></tr>
<tr><td>Ctrl+X・Ctrl+C・Ctrl+V</td><td>切り取り・コピー・貼り付け</td></tr>
<tr><td>Ctrl+F・F3・Ctrl+H</td><td>検索・次を検索・置換</td></tr>
<tr><td>F1・F12</td><td>文のヘルプ・行の対応する画面へ移る</td></tr>
</table>
<h2>ファイルと終了</h2>
<ul>
<li>新規作成 (Ctrl+N) と開く (Ctrl+O) は、送信・受信・ログの画面が前にあるときも使えます。</li>
<li>ファイルの画面は、シーケンスのフォルダ (新しいシーケンスでは最近使ったファイルのフォルダ、なければホーム) で開きます。
「実行を記録」のフォルダの選択も、初めてのときは同じフォルダから始まります。</li>
<li>実行中や一時停止中に閉じるボタン (Alt+F4) を押すと、「実行を停止して終了しますか？」とたずねます (Enter と Esc は取りやめ)。</li>
<li>終了するとき、保存していない画面が 2 つ以上あれば、1 つの問い合わせにまとめて示します:
「すべて保存」(画面ごとに保存の画面が出ます)、「保存しない」、「キャンセル」。</li>
</ul>
"""),
    "headless.html": ("ヘッドレス実行 (コマンド行)", """
<p>Pelnor は画面なしでもシーケンスを検査・実行できます。試験の自動化や CI に使えます。</p>
<pre>pelnor [FILE]                        画面で起動
pelnor --check [オプション] FILE...   検査だけ
pelnor --run [オプション] FILE...     画面なしで順に実行
pelnor --list-ports                  いまあるシリアル装置の一覧
pelnor --self-test DEVICE            ループバックプラグを付けたポートを点検する
pelnor --timeline JOURNAL OUT.svg    セッション記録のタイムラインを SVG に書く
pelnor --tap [オプション] A B          試験するプログラム (A) と装置 (B) の間に入る (<a href="tap.html">タップ</a>)
pelnor --export JOURNAL OUT          セッション記録を Wireshark (pcapng・pcap) やロジックアナライザ (VCD) のファイルに書く
pelnor --make-sequence JOURNAL OUT.seq  記録した相手と同じに答えるシーケンスを作る
pelnor --lsp                         エディタのための言語サーバー (標準入出力)
pelnor --help | --version</pre>
<p><code>--export</code> と <code>--make-sequence</code> は <a href="captures.html">キャプチャと装置の代わり</a> を見てください。</p>
<p>オプションは <code>--limit=5</code> とも <code>--limit 5</code> とも書けます。ファイル名の前後どちらに書いてもよく、
<code>--</code> のあとはすべてファイル名です。知らないオプションや値のないオプションは、そのオプションの名前を
標準エラーに書いて終了コード 2 で終わります。<code>-h</code> は <code>--help</code>、<code>-V</code> は
<code>--version</code> と同じです。</p>
<h2>--check</h2>
<p>ファイルは画面と同じように読みます (<a href="files.html">シーケンスファイルの文字コードと改行</a>)。
実行前の検査 (<a href="syntax.html">検査のメッセージ</a>) だけを行います。誤りがなければ終了コード 0、
最初の誤りで 1 を返し、メッセージボックスと同じ文を標準エラーに UTF-8 で書きます。
<code>--dump</code> を付けると、各行の番号 (0 から) と 11 個の語を 10 進で標準出力に書きます (ファイルは 1 つだけ)。
そのあとに定数 (文字列、16 進データ、ファイル名、ログの文、送信の行) を 1 つ 1 行で、
<code>C 行番号 引数番号 バイト</code> (引数番号 0 は行そのもの、バイトは 16 進 2 桁ずつ、空なら省略) の形で書きます。
ファイルをいくつも渡すと 1 つずつ検査し、誤りのあるファイルは名前の行のあとにメッセージを書きます。
終了コードはその中でいちばん大きいものです。</p>
<table><tr><th>オプション</th><th>意味</th></tr>
<tr><td><code>--dump</code></td><td>翻訳した各行を標準出力に書く</td></tr>
<tr><td><code>--format=gcc</code></td><td>誤りを <code>FILE:LINE: error: MESSAGE</code> の 1 行で書く (メッセージの改行は空白に)。エディタや CI がその行を示せる。既定は <code>--format=message</code> (メッセージボックスと同じ文)</td></tr>
</table>
<h2>--run</h2>
<p>画面の実行と同じように検査して実行し、3 つのデータ画面の行を標準出力に書きます (UTF-8、行頭に
<code>SND </code>・<code>RCV </code>・<code>LOG </code>)。止まるエラーのメッセージは標準エラーに書きます。
ファイルをいくつも渡すと、1 つずつ新しい状態から順に実行します。</p>
<table><tr><th>オプション</th><th>意味</th></tr>
<tr><td><code>--port N=DEVICE</code></td><td>この実行だけ COM N の装置を変える (<code>loop</code> はループバック、<code>usb:VID:PID[:SERIAL]</code> は USB の識別で選ぶ変換器、<a href="ports.html">ポートの割り当て</a>)。何度でも書ける</td></tr>
<tr><td><code>--save PREFIX</code></td><td>終わりに PREFIX.snd、PREFIX.rcv、PREFIX.log を保存する。ファイルが複数のときはファイルごとに PREFIX-名前.snd など (名前は拡張子を除いたファイル名。同じ名前のファイルは同時に渡せない)。一時ファイルに書いてから名前を変えるので、ディスクがいっぱいでも前のファイルは元のまま残る</td></tr>
<tr><td><code>--answer yes|no</code></td><td><code>MBOX_YN(</code> への答え (既定は no)。<code>MBOX(</code> は文を書くだけ</td></tr>
<tr><td><code>--limit SECONDS</code></td><td>その時間で実行を止める (ファイルごと)</td></tr>
<tr><td><code>--reconnect SECONDS</code></td><td>ポートの装置が消えたとき (USB 変換器を抜いた、相手の端末が閉じた) は通信中 I/O エラー (<code>INT_COMMERR(</code>、<code>IF_COMMERR(</code>) とし、同じ装置 (同じ <code>usb:</code> の識別、同じパス) が戻るのを SECONDS 秒まで待って同じ設定で開き直して実行を続ける。戻らなければポートの障害 (4)</td></tr>
<tr><td><code>--junit FILE</code></td><td>JUnit 形式の XML の報告を書く。シーケンスごとに 1 つの testcase (名前はファイル名、時間は実行時間)。検査のエラー・止まるエラー・ポートの障害・<code>--limit</code>・シグナルで止めたものは failure (メッセージ付き)、ログ画面の文は system-out。シグナルで実行しなかったものは skipped</td></tr>
<tr><td><code>--record FILE</code></td><td>ポートのすべての出来事を FILE (<a href="journal.html">セッション記録</a>) に書く。書けなくなると実行を止め、終了コードは 4。ファイルが複数のときはファイルごとに FILE-名前</td></tr>
<tr><td><code>--trace</code></td><td>実行する文を 1 つずつ標準エラーに書く: <code>TRACE 時間 行番号: 行の文</code> (時間は実行を始めてからのマイクロ秒、行番号は 1 から)。CI のログで実行がたどった道がわかる</td></tr>
<tr><td><code>--timeline OUT.svg</code></td><td>終わりに実行全体の<a href="timeline.html">タイムライン</a>を SVG で書く (ファイルが複数のときはファイルごとに OUT-名前.svg)。<code>--width PIXELS</code> で幅 (既定 1600)</td></tr>
<tr><td><code>--export OUT</code></td><td>終わりに実行全体を<a href="captures.html">キャプチャ</a>として書く。形式は OUT の拡張子で選ぶ (<code>.pcapng</code>・<code>.pcap</code>・<code>.vcd</code>)。ファイルが複数のときはファイルごとに OUT-名前.拡張子</td></tr>
</table>
<h2>終了コード</h2>
<table><tr><th>コード</th><th>意味</th></tr>
<tr><td>0</td><td><code>END</code> または最後の行まで実行した</td></tr>
<tr><td>1</td><td>検査のエラー</td></tr>
<tr><td>2</td><td>使い方・ファイルのエラー (標準出力に書けないときも。ディスクがいっぱいなど。読み手が閉じたパイプは出力を止めるだけで、実行は最後まで続けてファイルも書く)</td></tr>
<tr><td>3</td><td><code>--limit</code> で止めた</td></tr>
<tr><td>4</td><td>実行を止めるエラー、またはポートの障害 (相手が切れたなど。その後 <code>END</code> まで実行しても 4)</td></tr>
<tr><td>128+N</td><td>シグナル N で止めた: 130 は Ctrl+C (SIGINT)、143 は SIGTERM、129 は SIGHUP。停止 (F10) と同じように止め、<code>--save</code> のファイルも書く。フロー制御で送信が待たされているときもすぐに止まる</td></tr>
</table>
<p>1 つの実行の中でポートの障害・<code>--limit</code>・シグナルのいくつかが起きたときは、最初に起きたもののコードになります。</p>
<p>ファイルが複数のときの終了コードは、各ファイルのコードのうちいちばん大きいものです (シグナル &gt; 4 &gt; 3 &gt; 2 &gt; 1 &gt; 0)。シグナルで止めると残りのファイルは実行しません。</p>
<h2>--list-ports</h2>
<p>いまあるシリアル装置を 1 行に 1 つ、タブで区切って書きます: <code>/dev/serial/by-id</code> の名前、装置ファイル、
ドライバ、USB のベンダー:製品、シリアル番号 (わからないものは <code>-</code>)。USB 変換器は
<code>--port 1=usb:0403:6001:A10KZP3X</code> のように、差し込む場所が変わっても識別で選べます。</p>
<p>画面では「ｵﾌﾟｼｮﾝ」メニューの「切断時の再接続...」で待つ秒数を入れると (0 で待たない)、<code>--reconnect</code> と同じく
装置が消えても戻るのを待って実行を続けます。秒数はプロファイルの「再接続」セクションの「秒」に残ります。</p>
<h2>--self-test DEVICE</h2>
<p>ループバックプラグ (TX と RX、RTS と CTS、DTR と DSR・DCD をつないだもの) を付けたポートを点検し、
1 行に 1 項目の表を書きます: 制御線、ブレーク、1 バイトの往復時間 (p50 と p99)、<code>BAUD(</code> のすべての速度と
230400～3000000、すべてのフレーム (データ 5～8 ビット、パリティ N O E M S、ストップ 1・1.5・2)。結果は
<code>ok</code>、<code>FAILED</code> (戻ったもの)、<code>not supported</code> (ドライバが受け付けない設定、制御線やブレークのない装置。
疑似端末はこれにあたる)。終了コードは 0 すべて通った、1 失敗があった、2 使い方の誤り、4 装置を開けない。
DEVICE は <code>--port</code> と同じ形です。長い試験の前や新しい変換器に使います。</p>
<p>ポートの装置の後ろに <code>?</code> で設定を付けられます: <code>/dev/ttyUSB0?latency=driver</code> (USB 変換器の受信遅延タイマーを 1 ms にせずドライバの値のまま)、
<code>rs485-delay-before=MS</code>、<code>rs485-delay-after=MS</code>、<code>rs485-rts=high|low</code>、<code>rs485-rx=0|1</code> (<code>RTS_CTRL(3)</code> の RS-485 の送信前後の遅れ、送信中の RTS の向き、送信中の受信)。
コンマで区切って並べます。</p>
<h2>--lsp</h2>
<p>Language Server Protocol (3.17) を標準入出力で話す言語サーバーです。VS Code や Neovim などのエディタが
起動し、書いている途中のシーケンスの検査のエラーをすべて (1 つ目だけでなく、それぞれ <code>--check</code> と同じ文と行で)、
文の補完、文の上のヘルプ (このヘルプと同じ文)、ラベルへの移動と参照、ラベルの一覧を示します。
<code>--stdio</code> を付けても同じです。</p>
<pre>pelnor --run test.seq --port 1=loop --save out/test --limit 60
pelnor --run a.seq b.seq c.seq --port=1=loop --junit report.xml
pelnor --check --format=gcc *.seq</pre>
"""),
    "timeline.html": ("タイムライン", """
<p>タイムラインは、送受信のデータと制御線の変化を 1 本の時間軸に並べて見せます。どの電文がどの電文に
答えたか、相手が答えるまでに何ミリ秒かかったか、最後のバイトに対して RTS がいつ落ちたか、パリティエラーが
どこで起きたかが一目でわかります。</p>
<h2>開き方</h2>
<p>ｳｨﾝﾄﾞｳ メニューの [タイムライン] か、ツールバーのボタンで開きます。開いている間に実行すると、
その実行のイベントが届くたびに描かれます。実行を記録していれば (ｵﾌﾟｼｮﾝ メニューの [実行を記録])、実行の後に開いても
その実行の記録を見せます。記録した<a href="journal.html">セッション記録</a>は、ﾌｧｲﾙ メニューの [開く] か
ウィンドウの [記録ファイルを開く] で開きます (セッション記録はシーケンスとは別に、その中身で見分けます)。
ウィンドウは前回閉じたときの場所に開きます。タイムラインにフォーカスがあっても、F5 (実行)・F10 (停止)・
Ctrl+F5 (一時停止)・F8・F11 (ステップ)・Ctrl+O (開く)・Ctrl+N とユーザーボタンのキーはそのまま働きます。</p>
<h2>レーン</h2>
<table><tr><th>レーン</th><th>内容</th></tr>
<tr><td>送信・受信</td><td>続けて送った (受けた) バイトのまとまりを 1 つのブロックとして、その時刻に置きます。
ブロックには、幅の許す限りそのバイトを書きます: 制御文字はデータ画面と同じ名前 <code>(STX)</code>・<code>(ETX)</code>・
<code>(ACK)</code>・<code>(NUL)</code> など、表示できる文字はそのまま、ほかは 16 進 <code>(0D)</code>。
5 文字分 (2 ms 未満なら 2 ms) より長い間があくと、次のブロックになります</td></tr>
<tr><td>応答</td><td>送信ブロックの最後のイベントから、次の受信ブロックの最初のイベントまでの時間 (ミリ秒)</td></tr>
<tr><td>DTR・RTS</td><td>こちらが出す線のレベル</td></tr>
<tr><td>CTS・DSR・RING・RLSD</td><td>相手から報告された線のレベル。最初の報告の前とポートを閉じた後はレベルが分からないので、
灰色の斜線で描きます (レベルが分かった・分からなくなった所は変化ではないので、縦の線を描きません)</td></tr>
<tr><td>エラー</td><td>回線エラー (赤) とブレーク (橙) の印と名前</td></tr>
</table>
<p>時間軸の目盛りは、拡大に合わせてきりのよい間隔 (1・2・5 の倍数、秒より上は 1・2・5・10・15・30 秒、分、時) に置き、
最初のイベントからの時間を、その間隔に合う単位で書きます: <code>+350 µs</code>、<code>+9.5 ms</code>、<code>+12.345 s</code>、
1 分を過ぎると <code>+17:05.25</code> (分:秒)、1 時間を過ぎると <code>+1:02:05</code> (時:分:秒)。</p>
<h2>操作</h2>
<table><tr><th>操作</th><th>働き</th></tr>
<tr><td>ホイール、<code>+</code>・<code>-</code> (<code>↑</code>・<code>↓</code>)</td><td>カーソルの位置を中心に拡大・縮小。実行全体からマイクロ秒まで</td></tr>
<tr><td>Shift+ドラッグ</td><td>ドラッグした範囲を拡大して表示 (箱で拡大)</td></tr>
<tr><td>ドラッグ、<code>←</code>・<code>→</code>、Shift+ホイール、スクロールバー</td><td>左右に動かす</td></tr>
<tr><td><code>Home</code> ([全体])</td><td>実行全体を表示</td></tr>
<tr><td><code>End</code> ([実行に追従])</td><td>実行中は最新のイベントを表示し続ける。拡大や移動をすると追従をやめる</td></tr>
<tr><td>右クリック、<code>M</code></td><td>カーソル A と B を交互に置く。<code>A</code>・<code>B</code> キーはマウスの位置にそのカーソルを置く。
近く (6 ピクセル以内) にブロックの始め・終わり、線の変化、エラーの印があれば、そのちょうどの時刻に合わせます</td></tr>
<tr><td>カーソル A・B のドラッグ</td><td>カーソルを動かす (近くの変化に合わせる)</td></tr>
<tr><td>Ctrl+<code>→</code>・Ctrl+<code>←</code></td><td>いまのレーンの次・前の変化 (ブロック、応答、線の変化、エラー) を選ぶ</td></tr>
<tr><td>Ctrl+<code>↑</code>・Ctrl+<code>↓</code>、レーン名のクリック</td><td>変化をたどるレーンを変える (レーン名の左の印)。イベントをクリックするとそのレーンになる</td></tr>
<tr><td>クリック</td><td>イベントを選び、そのシーケンス行と、そのイベントのときに書かれたデータ画面の行を選択する。
受信は、そのデータを受けた受信文の行を選びます</td></tr>
<tr><td>データ画面で F12・ダブルクリック、シーケンス画面で F12</td><td>タイムラインが開いていれば、その行 (シーケンス画面では、その文が書いた送信か受信の行) のイベントをタイムラインで選ぶ</td></tr>
<tr><td>Ctrl+F ([検索])</td><td>検索バーを開く。Enter で次、Shift+Enter で前、Esc で閉じる</td></tr>
<tr><td>[応答時間]</td><td>応答時間の表を開く・閉じる</td></tr>
</table>
<p>下の行には、表示範囲の長さ、カーソルの時刻 (最初のイベントからの時間)、カーソル A から B までの時間
(マイクロ秒と、ポートの速度での文字数: <code>A–B 12.500 ms = 12500 µs = 12.0 文字</code>)、選んだイベントを表示します。</p>
<h2>応答時間の表</h2>
<p>要求 (送信ブロック) ごとに、その時刻、要求と応答のバイト、応答までの時間を並べ、上に件数・最小・中央値・99 パーセンタイル・最大を
書きます。行を選ぶとその要求を選び、カーソル A と B をその応答時間の両端に置きます。</p>
<h2>検索</h2>
<table><tr><th>条件</th><th>見つけるもの</th></tr>
<tr><td><code>RX contains 15</code>、<code>TX contains 02 41</code>、<code>TX contains "AB"</code></td><td>そのバイト (16 進) か文字を含む受信・送信ブロック (<code>受信 含む 15</code> とも書けます)</td></tr>
<tr><td><code>RX</code>・<code>TX</code></td><td>すべての受信・送信ブロック</td></tr>
<tr><td><code>gap &gt; 50 ms</code>、<code>gap &lt;= 200 µs</code></td><td>応答時間がその条件に合う要求 (<code>&gt;</code> <code>&lt;</code> <code>&gt;=</code> <code>&lt;=</code> <code>=</code>、単位 µs・us・ms・s、省くと ms)</td></tr>
<tr><td><code>RTS</code>、<code>CTS on</code>、<code>DTR off</code></td><td>その線の変化 (DCD・RI とも書けます)</td></tr>
<tr><td><code>ERROR</code>、<code>ERROR PARITY</code>、<code>BREAK</code></td><td>回線エラーの印</td></tr>
</table>
<p>見つかった数と今の位置を <code>2/17 件</code> のように表示し、見つかったイベントには時間軸の下に橙の印を付けます。
読めない条件は「検索条件が分かりません」。</p>
<h2>どのシーケンスの記録か</h2>
<p>セッション記録には、記録したシーケンスのパスとその中身のハッシュが書かれています。クリックで行を選ぶのは、開いているシーケンスが
その記録のもの (同じファイルか、同じ中身のファイル) のときだけです。ほかのシーケンスが開いていると、記録のシーケンスを開くかを
一度だけ聞きます。</p>
<h2>画像に書く</h2>
<p>[表示範囲をエクスポート] と [全体をエクスポート] で SVG・PNG の絵か、pcapng (Wireshark 用)・VCD (ロジックアナライザ用) の
<a href="captures.html">キャプチャ</a>に書きます。形式はファイルの種類で選び、拡張子なしで名前を入れると選んだ種類の拡張子が付きます。
キャプチャの表示範囲は、その時間のイベントです。
画面なしでは、<code>pelnor --run FILE --timeline OUT.svg</code> が実行全体を、
<code>pelnor --timeline JOURNAL OUT.svg</code> が記録したセッション記録を同じ絵の SVG に書きます
(<a href="headless.html">ヘッドレス実行</a>)。SVG の各ブロック・線の変化・印・応答時間には、その時刻
(<code>data-us</code>、1970 年からのマイクロ秒) と説明が付いています。</p>
<pre>pelnor --run test.seq --port 1=loop --timeline test.svg
pelnor --timeline test.journal test.svg --width 2400</pre>
"""),
}


def index_page():
    out = ["<h1>Ｐｅｌｎｏｒ ヘルプ 目次</h1>",
           "<p>Pelnor は RS-232C 回線シミュレータです。シーケンス (1 行 1 文のスクリプト) でポートを設定して開き、"
           "送信・受信・条件判断・繰り返し・割り込みを行い、送受信したすべてのバイトを時刻付きの 16 進ダンプで"
           "送信・受信・ログの各画面に表示します。シーケンス画面で文を選択して F1 を押すと、その文のページが開きます。</p>",
           "<h2>基本</h2><ul>"]
    for name, (title, _) in EXTRA_PAGES.items():
        out.append(f'<li><a href="{name}">{esc(title)}</a></li>')
    out.append("</ul>")
    for key, title, ctx in T.FAMILIES:
        head = f'<a href="{ctx}.html">{esc(title)}</a>' if ctx else esc(title)
        out.append(f'<h2><a name="{key}"></a>{head}</h2>')
        out.append(family_list(key))
    out.append("<h2>例: 1 ブロックの送受信</h2>")
    out.append('<pre class="example">' + esc(
        "* 1 ブロック送って ACK を待つ (3 回まで)\nPORT(1)\nBAUD(9600)\nTIME_OUT(5)\nOPEN\nLOOP(3)\nSBUFF_CLR(1)\n"
        "SEND_STX\nSENDS(\"HELLO\")\nSEND_ETX\nSEND_BCC\nRBUFF_CLR(1)\nRECE_CTRL(\"ACK\", \"NAK\", \"\", \"\", \"\")\n"
        "IF_ACK(1, \"DONE\", \"\")\n%再送\nLOOP_END\n%3 回とも失敗\nEND\n:DONE\n%送信完了\nCLOSE\nEND") + "</pre>")
    return page("Ｐｅｌｎｏｒ ヘルプ", "\n".join(out))


def pages():
    """Every page as name -> text, in the order the resource file lists them."""
    out = {}
    for t in T.topics:
        out[f"{t['ctx']}.html"] = statement_page(t)
    for ctx in T.FAMILY_PAGES:
        out[f"{ctx}.html"] = family_page(ctx)
    for name, (title, body) in EXTRA_PAGES.items():
        out[name] = page(title, f"<h1>{esc(title)}</h1>\n{body.strip()}")
    out["index.html"] = index_page()
    return out


def resource_file(names):
    lines = ['<!DOCTYPE RCC>', '<RCC version="1.0">', '  <qresource prefix="/help">']
    lines += [f'    <file alias="{name}">../doc/help/{name}</file>' for name in names]
    lines += ["  </qresource>", "</RCC>", ""]
    return "\n".join(lines)


def read(path):
    try:
        with open(path, encoding="utf-8", newline="") as f:
            return f.read()
    except OSError:
        return None


def main(argv):
    wanted = pages()
    qrc = resource_file(list(wanted))
    if "--check" in argv:
        stale = [name for name, text in wanted.items() if read(os.path.join(HELP_DIR, name)) != text]
        extra = sorted(set(n for n in os.listdir(HELP_DIR) if n.endswith(".html")) - set(wanted))
        if read(QRC) != qrc:
            stale.append(os.path.relpath(QRC, ROOT))
        for name in stale:
            print(f"out of date: {name}")
        for name in extra:
            print(f"not generated: {name}")
        if stale or extra:
            print("run scripts/make_help_pages.py and commit the pages")
            return 1
        print(f"{len(wanted)} pages up to date")
        return 0
    os.makedirs(HELP_DIR, exist_ok=True)
    for name, text in wanted.items():
        with open(os.path.join(HELP_DIR, name), "w", encoding="utf-8", newline="\n") as f:
            f.write(text)
    with open(QRC, "w", encoding="utf-8", newline="\n") as f:
        f.write(qrc)
    print(f"{len(wanted)} pages written to {os.path.relpath(HELP_DIR, ROOT)}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
