# -*- coding: utf-8 -*-
"""The help topics of Pelnor: one entry per context number.

Each statement entry: ctx (its opcode, the help context), syntax (as the
statement table writes it), title, args [(name, form, range)], run (what it
does when it runs), compile (extra compile messages besides the syntax
error), lines (run-time log lines and messages), example (a complete
sequence that compiles), see (related contexts or page names).
"""

SYNTAX_ERR = "文法エラーです。\\n【%d:行目】"
LABEL_ERR = "ラベルが定義されていません。\\n【%d:行目】"
SAME_ERR = "ジャンプ先が同一です。\\n【%d:行目】"

CTRL = ["STX", "ETB", "ETX", "EOT", "ENQ", "ACK", "NAK"]
CTRL_DEFAULT = {"STX": "02", "ETB": "17", "ETX": "03", "EOT": "04", "ENQ": "05",
                "ACK": "06", "NAK": "15"}
CTRL_MEANING = {"STX": "テキスト開始", "ETB": "伝送ブロック終結", "ETX": "テキスト終結",
                "EOT": "伝送終了", "ENQ": "問い合わせ", "ACK": "肯定応答", "NAK": "否定応答"}

FAMILIES = [
    # (family key, title, family topic context or None, description page)
    ("port", "ポート設定・制御線", None),
    ("flow", "流れ制御・ユーティリティ", None),
    ("int", "割り込み・スリープ (INT)", 12000),
    ("ctrl", "制御文字の設定", None),
    ("bcc", "ＢＣＣの設定 (BCC)", 14000),
    ("tb", "タイムアウト・バッファ", None),
    ("rece", "受信 (RECE)", 16000),
    ("send", "送信 (SEND)", 17000),
    ("if", "条件判断 (IF)", 18000),
    ("win", "ウィンドウ (WIN)", 19000),
]

topics = []


def add(family, ctx, syntax, title, args, run, example, lines=(), compile=(), see=()):
    topics.append(dict(family=family, ctx=ctx, syntax=syntax, title=title, args=list(args),
                       run=run, example=example, lines=list(lines), compile=list(compile),
                       see=list(see)))


NUM01 = ("n", "数値", "0 または 1 (0 は数字 0 一文字で書く)")
OPEN_NOTE = ("設定はポート設定に記録されるだけで、開いているポートには影響しません。"
             "次の <code>OPEN</code> から有効になります。実行 (F5) のたびに設定は既定値に戻ります。")

# ---- Port setting and line control, base 0 ----
add("port", 0, "PORT(n)", "使用するポート番号 (COM1～COM9) を選ぶ",
    [("n", "数値", "1～9")],
    "次の <code>OPEN</code> で開くポートを COM<i>n</i> にします。COM 番号と実際の装置"
    "(/dev/ttyUSB0 などの tty、または内蔵ループバック装置) の対応は"
    "<a href=\"ports.html\">ポートの割り当て</a>で決まります。既定値は 1 です。" + OPEN_NOTE,
    "PORT(2)\nBAUD(19200)\nOPEN\nSENDS(\"ABC\")\nCLOSE\nEND",
    see=[1, 14, "ports.html"])
add("port", 1, "BAUD(rate)", "通信速度 (ボーレート) を設定する",
    [("rate", "数値", "110, 300, 600, 1200, 2400, 4800, 9600, 14400, 19200, 38400, 56000, "
      "57600, 115200, 128000, 256000 のいずれか")],
    "通信速度を rate ビット/秒にします。既定値は 9600 です。数値の後ろの文字は無視されるので "
    "<code>BAUD(9600x)</code> は 9600 になりますが、一覧にない値 (9601 など) は文法エラーです。" + OPEN_NOTE,
    "BAUD(115200)\nOPEN\nCLOSE\nEND", see=[0, 9, 10, 11, 14])
add("port", 2, "CTS_FLOW(n)", "CTS による送信フロー制御",
    [NUM01], "1 にすると CTS がオンの間だけ送信します (ハードウェアフロー制御)。0 で CTS を見ません。"
    "既定値は 1 です。相手が CTS を上げない装置では送信が止まるので 0 にしてください。" + OPEN_NOTE,
    "CTS_FLOW(0)\nDSR_FLOW(0)\nOPEN\nSEND_ENQ\nCLOSE\nEND", see=[3, 8, 812])
add("port", 3, "DSR_FLOW(n)", "DSR による送信フロー制御",
    [NUM01], "1 にすると DSR がオンの間だけ送信します。0 で DSR を見ません。既定値は 1 です。" + OPEN_NOTE,
    "DSR_FLOW(0)\nOPEN\nCLOSE\nEND", see=[2, 5, 813])
add("port", 4, "DTR_CTRL(n)", "DTR 線の制御方法",
    [("n", "数値", "0, 1 または 2")],
    "0: ポートを開いても DTR をオフのままにする、1: 開いている間 DTR をオンにする (既定値)、"
    "2: DTR によるハンドシェイク。開いた後は <code>DTR_ON</code> / <code>DTR_OFF</code> で切り替えられます。" + OPEN_NOTE,
    "DTR_CTRL(0)\nOPEN\nDTR_ON\nCLOSE\nEND", see=[16, 17, 8])
add("port", 5, "DSR_CTRL(n)", "DSR 感度 (DSR オフ中の受信を捨てる)",
    [NUM01], "1 にすると DSR がオフの間に届いたバイトを捨てます。0 で DSR に関係なく受信します。"
    "既定値は 1 です。" + OPEN_NOTE, "DSR_CTRL(0)\nOPEN\nCLOSE\nEND", see=[3, 813])
add("port", 6, "XOUT_CTRL(n)", "送信側の XON/XOFF フロー制御",
    [NUM01], "1 にすると XOFF 文字を受け取ったところで送信を止め、XON 文字で再開します。"
    "既定値は 0 です。文字は <code>XON_CHAR(</code> / <code>XOFF_CHAR(</code> で決めます。" + OPEN_NOTE,
    "XON_CHAR(\"11\")\nXOFF_CHAR(\"13\")\nXOUT_CTRL(1)\nOPEN\nCLOSE\nEND", see=[7, 12, 13])
add("port", 7, "XIN_CTRL(n)", "受信側の XON/XOFF フロー制御",
    [NUM01], "1 にすると受信キューが一杯に近づいたとき XOFF 文字を送り、空きができると XON 文字を送ります。"
    "既定値は 0 です。" + OPEN_NOTE,
    "XON_CHAR(\"11\")\nXOFF_CHAR(\"13\")\nXIN_CTRL(1)\nOPEN\nCLOSE\nEND", see=[6, 12, 13])
add("port", 8, "RTS_CTRL(n)", "RTS 線の制御方法",
    [("n", "数値", "0, 1, 2 または 3")],
    "0: RTS をオフのままにする、1: 開いている間 RTS をオンにする (既定値)、2: RTS によるハンドシェイク、"
    "3: 送信中だけ RTS をオンにする (トグル)。開いた後は <code>RTS_ON</code> / <code>RTS_OFF</code> "
    "で切り替えられます。" + OPEN_NOTE, "RTS_CTRL(0)\nOPEN\nRTS_ON\nCLOSE\nEND", see=[18, 19, 4])
add("port", 9, "DATA_BIT(bits)", "データビット長を設定する",
    [("bits", "数値", "1～8")],
    "1 文字のデータビット数を bits にします。既定値は 8 です。tty 装置で使えるのは 5～8 で、1～4 は "
    "<code>OPEN</code> のときにエラー (<a href=\"errors.html\">エラー番号</a> 87) になります "
    "(疑似端末は 8 だけ、ループバック装置はすべて受け付けます)。" + OPEN_NOTE,
    "DATA_BIT(7)\nPARITY(E)\nSTOP_BIT(1)\nOPEN\nCLOSE\nEND", see=[10, 11, 14])
add("port", 10, "PARITY(N|O|E|M)", "パリティを設定する",
    [("N|O|E|M", "語 (大文字小文字は区別しない)", "N なし、O 奇数、E 偶数、M マーク")],
    "パリティビットを設定します。既定値は N (なし) です。<code>PARITY(e)</code> も偶数パリティになります。"
    "S などほかの語は文法エラーです。疑似端末はパリティなししか受け付けず、<code>OPEN</code> がエラー 87 になります。" + OPEN_NOTE,
    "PARITY(E)\nDATA_BIT(7)\nOPEN\nCLOSE\nEND", see=[9, 11])
add("port", 11, "STOP_BIT(1|M|2)", "ストップビットを設定する",
    [("1|M|2", "数字 1・2 または語 M", "1 は 1 ビット、M は 1.5 ビット、2 は 2 ビット")],
    "ストップビット数を設定します。既定値は 1 です。1.5 ビットは M と書きます "
    "(<code>STOP_BIT(1.5)</code> は文法エラー)。tty 装置で 1.5 ビットが使えるのはデータ長 5 のときだけで、"
    "それ以外は <code>OPEN</code> がエラー 87 になります。" + OPEN_NOTE,
    "STOP_BIT(2)\nOPEN\nCLOSE\nEND", see=[9, 10])
for ctx, name, other in ((12, "XON", 13), (13, "XOFF", 12)):
    add("port", ctx, name + "_CHAR(\"hh\")", name + " 文字を設定する",
        [("\"hh\"", "バイト (16進 2 桁を引用符で囲む)", "\"00\"～\"FF\"")],
        f"XON/XOFF フロー制御で使う {name} 文字を hh にします。既定値は 00 です。"
        f"<code>{name}_CHAR(\" 11 \")</code> のように引用符の内側の空白は無視されますが、"
        f"引用符なしの <code>{name}_CHAR(11)</code> は文法エラーです。" + OPEN_NOTE,
        "XON_CHAR(\"11\")\nXOFF_CHAR(\"13\")\nXOUT_CTRL(1)\nOPEN\nCLOSE\nEND", see=[other, 6, 7])
add("port", 14, "OPEN", "ポートを開く",
    [], "<code>PORT(</code> で選んだ COM 番号のポートを、それまでの設定で開きます。開くと通信情報ウィンドウに"
    "設定が表示され、受信と回線エラーの監視が始まります (<code>INT_RV(</code>、<code>INT_COMMERR(</code>)。"
    "失敗するとログに行が書かれ、次の行へ進みます。エラー番号は <code>IF_ERR(</code> で調べられます。"
    "開いているポートにもう一度 <code>OPEN</code> すると 183 で失敗します。",
    "PORT(1)\nOPEN\nIF_ERR(\"OK\", \"NG\")\n:OK\nSENDS(\"HELLO\")\nCLOSE\nEND\n:NG\nMBOX(\"ポートを開けません\")\nEND",
    lines=["【ポートＯＰＥＮ(OPEN)エラー[%d]】"], see=[0, 15, 821, "ports.html", "errors.html"])
add("port", 15, "CLOSE", "ポートを閉じる",
    [], "開いているポートを閉じ、監視をやめます。閉じているときは何もしません。実行の終了 (END・停止) でも"
    "ポートは閉じられます。", "OPEN\nSEND_EOT\nCLOSE\nEND", see=[14])
for ctx, line, on, func in ((16, "DTR", True, "DTR_ON"), (17, "DTR", False, "DTR_OFF"),
                            (18, "RTS", True, "RTS_ON"), (19, "RTS", False, "RTS_OFF")):
    state = "オン" if on else "オフ"
    pair = {16: 17, 17: 16, 18: 19, 19: 18}[ctx]
    add("port", ctx, func, f"{line} 線を{state}にする",
        [], f"開いているポートの {line} 線を{state}にします。ポートが閉じていると失敗し "
        "(エラー番号 6)、ログに行が書かれて次の行へ進みます。制御線を持たない装置 (疑似端末など) "
        "でも失敗します。",
        f"OPEN\n{func}\nSLEEP(1)\n{'DTR' if line == 'DTR' else 'RTS'}_{'OFF' if on else 'ON'}\nCLOSE\nEND",
        lines=[f"【制御線制御({func})エラー[%d]】"],
        see=[pair, 4 if line == "DTR" else 8, 821])
add("port", 20, "ERR_CLR", "記録された回線エラーを消す",
    [], "ポートから報告された回線エラー (フレーミング・パリティ・オーバーランなど) の記録を消します。"
    "<code>IF_COMMERR(</code> が調べるのはこの記録です。最後のポート操作のエラー番号 "
    "(<code>IF_ERR(</code> が調べるもの) は消しません。それは <code>COMMERR_CLR</code> です。",
    "OPEN\nERR_CLR\nRECE_ETX\nIF_COMMERR(\"OK\", \"NG\")\n:OK\nEND\n:NG\n%回線エラーあり\nEND",
    see=[822, 21, 210])
add("port", 21, "COMMERR_CLR", "最後のポート操作のエラー番号を消す",
    [], "最後のポート操作 (および失敗した <code>EXEC(</code>・<code>DELFILE(</code>) のエラー番号を 0 にします。"
    "<code>IF_ERR(</code> が調べるのはこの番号です。回線エラーの記録 (<code>IF_COMMERR(</code>) は消しません。"
    "それは <code>ERR_CLR</code> です。名前と働きが交差しているので注意してください。",
    "DELFILE(\"old.dat\")\nCOMMERR_CLR\nIF_ERR(\"\", \"BAD\")\n%エラー番号は 0\nEND\n:BAD\nEND",
    see=[821, 20, "errors.html"])

# ---- Flow control and utilities, base 100 ----
add("flow", 101, "* comment", "コメント行",
    [], "* で始まる行は何もしません。実行時間もかかりません (次の文と同じティックで実行されます)。"
    "コメントは行全体で書きます。文の後ろに * を続けると文法エラーになります。",
    "* 装置 A との接続試験\nOPEN\nCLOSE\nEND", see=[102, 103, "syntax.html"])
add("flow", 102, "% log text", "ログコメント行 (ログウィンドウに書く)",
    [], "% の後ろの文字列 (前後の空白を除く) を、時刻と行番号を付けてログウィンドウに 1 行書きます。"
    "何も残らなければ何も書きません。試験の区切りや結果をログに残すのに使います。",
    "%試験 1 開始\nOPEN\nSENDS(\"A\")\n%試験 1 終了\nCLOSE\nEND",
    lines=["HH:MM.SS [nnnnn] % の後ろの文字列"], see=[101, "datawin.html"])
add("flow", 103, ":label", "ラベル行",
    [], ": の後ろ全体がラベル名です (最大 64 文字、大文字小文字を区別、コロン直後の空白も名前の一部)。"
    "ラベル行自体は何もせず、<code>GOTO(</code>・<code>CALL(</code>・割り込み・条件判断の飛び先になります。"
    "ラベルは 500 個まで、同じ名前を二度定義すると実行前のラベル検査でエラーになります。",
    "TIME_OUT(3)\nOPEN\n:START\nSENDS(\"PING\\r\")\nRECES(\"\\r\")\nSLEEP(1)\nGOTO(\"START\")",
    compile=["ラベル数が処理範囲を超えています。\\nラベル数を減らして下さい。",
             "ラベル名が長すぎます。\\nラベル名を変更して下さい。\\n【%d:行目】",
             "ラベル名[%s]が重複しています。\\nラベル名を変更して下さい。\\n【%dと%d:行目】"],
    see=[105, 106, 101])
add("flow", 104, "END", "実行を終える",
    [], "停止 (F10) と同じように実行を終え、ポートを閉じます。シーケンスの最後の行を過ぎたときも同じです。"
    "自動実行・自動終了 (システム環境) で起動した場合は、ここで Pelnor も終了します。"
    "<code>END</code> の後ろに何か書くと文法エラーです。",
    "OPEN\nSENDS(\"BYE\")\nEND", see=[15, 101, "headless.html"])
add("flow", 105, "GOTO(\"label\")", "ラベルへ飛ぶ",
    [("\"label\"", "ラベル", "定義されているラベル名 (空は不可)")],
    "実行をラベルの行へ移します。ラベル名は大文字小文字を区別し、引用符内の前後の空白は無視されます。",
    "OPEN\n:LOOP1\nSENDS(\"A\")\nSLEEP(1)\nGOTO(\"LOOP1\")",
    compile=[LABEL_ERR], see=[103, 106])
add("flow", 106, "CALL(\"label\")", "サブルーチンを呼ぶ",
    [("\"label\"", "ラベル", "定義されているラベル名 (空は不可)")],
    "次の行を戻り先スタックに積んでラベルへ飛びます。<code>RET</code> で戻ります。スタックは 30000 段で、"
    "あふれると実行を止めます。",
    "OPEN\nCALL(\"SUB\")\nEND\n:SUB\nSENDS(\"X\")\nRET",
    compile=[LABEL_ERR],
    lines=["【スタックオーバーフローエラー】 / メッセージ「スタックオーバーフローが発生しました。」"],
    see=[107, 111])
add("flow", 107, "RET", "サブルーチン・割り込み処理から戻る",
    [], "戻り先スタックから行を取り出してそこへ戻ります。割り込み処理中の印も解除され、次の割り込みを"
    "受け付けます。戻り先がないと実行を止めます。",
    "CALL(\"SUB\")\nEND\n:SUB\nRET",
    lines=["【スタックエラー】 / メッセージ「戻り先がありません。（スタックエラー）」"], see=[106, 12000])
add("flow", 108, "LOOP(count)", "繰り返しの始まり",
    [("count", "数値", "1～30000")],
    "<code>LOOP(</code> と <code>LOOP_END</code> の間の行を count 回繰り返します。入れ子にできます。"
    "何回目かは <code>IF_LOOP(</code> で調べられます。",
    "OPEN\nLOOP(3)\nSENDS(\"A\")\nLOOP_END\nEND",
    lines=["【スタックオーバーフローエラー】"], see=[109, 110, 823])
add("flow", 109, "LOOP_END", "繰り返しの終わり",
    [], "いちばん内側の <code>LOOP(</code> の残り回数を 1 減らし、まだ残っていれば <code>LOOP(</code> の次の行へ戻ります。"
    "残っていなければ次の行へ進みます。<code>LOOP(</code> なしで実行すると実行を止めます。",
    "OPEN\nLOOP(2)\nSEND_ENQ\nLOOP_END\nEND",
    lines=["【スタックエラー】 / メッセージ「戻り先がありません。（スタックエラー）」"], see=[108, 110])
add("flow", 110, "LOOP_STOP", "繰り返しを抜ける準備",
    [], "いちばん内側の繰り返しを繰り返しスタックから外し、次の行へ進みます。自分では飛ばないので、"
    "ふつうは直後に <code>GOTO(</code> を書いて繰り返しの外へ出ます。",
    "TIME_OUT(2)\nOPEN\nLOOP(10)\nSEND_ETX\nRBUFF_CLR(1)\nRECE_ETX\nIF_ETX(1, \"\", \"NEXT\")\nLOOP_STOP\nGOTO(\"DONE\")\n:NEXT\nLOOP_END\n:DONE\nEND",
    lines=["【スタックエラー】"], see=[108, 109, 105])
add("flow", 111, "STACK_CLR", "戻り先と繰り返しのスタックを空にする",
    [], "戻り先スタックと繰り返しスタックを空にし、割り込み処理中の印も解除します。割り込み処理の中で使うと、"
    "その処理の <code>RET</code> は戻り先がなくエラーになります。",
    "OPEN\n:TOP\nSTACK_CLR\nSENDS(\"RESET\")\nSLEEP(1)\nGOTO(\"TOP\")", see=[106, 108])
add("flow", 112, "EXEC(\"command line\")", "プログラムを起動する",
    [("\"command line\"", "引用符付き文字列", "空でないこと")],
    "最初の空白の前をプログラム名、後ろを引数として新しいプロセスを起動し、終了を待たずに次の行へ進みます。"
    "シェルは通さないので、リダイレクトや変数展開は使えません。起動できないとエラー番号を記録し "
    "(<code>IF_ERR(</code>)、ログに行を書きます。",
    "EXEC(\"/usr/bin/touch started.flag\")\nEND",
    lines=["【コマンド実行(EXEC)エラー[%d]】"], see=[113, 821])
add("flow", 113, "DELFILE(\"file\")", "ファイルを削除する",
    [("\"file\"", "ファイル名", "空でないこと")],
    "ファイルを削除します。ないファイルや削除できないファイルでは、エラー番号を記録し (ないときは 2)、"
    "ログに行を書いて次の行へ進みます。",
    "OPEN\nDELFILE(\"rx.dat\")\nSENDS(\"ABC\")\nRECETF(1, \"rx.dat\")\nEND",
    lines=["【ファイル削除(DELFILE)エラー[%d]】"], see=[112, 821, 502])
add("flow", 114, "MBOX_YN(\"text\")", "はい／いいえを尋ねる",
    [("\"text\"", "文字列", "空でもよい")],
    "text を質問のメッセージボックス (はい・いいえ) で表示し、答えるまで待ちます。答えは "
    "<code>IF_MBOX(</code> で調べます。次の <code>MBOX_YN(</code> が答えを上書きします。"
    "\\n で改行できます。ヘッドレス実行では <code>--answer</code> の答え (既定はいいえ) が使われます。",
    "OPEN\nMBOX_YN(\"続けますか？\")\nIF_MBOX(\"\", \"QUIT\")\nSENDS(\"GO\")\n:QUIT\nEND",
    see=[820, 115, "headless.html"])
add("flow", 115, "MBOX(\"text\")", "メッセージを表示する",
    [("\"text\"", "文字列", "空でもよい")],
    "text を情報のメッセージボックス (OK) で表示し、OK が押されるまで待ちます。その間シーケンスは進みません。",
    "MBOX(\"ケーブルを接続してください\")\nOPEN\nCLOSE\nEND", see=[114])
add("flow", 116, "SPEED_ON", "高速実行にする",
    [], "1 ミリ秒に 1 文ではなく、待ちのある文 (受信・SLEEP) になるまで文を続けて実行します。"
    "待ちのない無限ループを高速実行すると画面が応答しにくくなるので注意してください。",
    "OPEN\nSPEED_ON\nLOOP(100)\nSEND_ENQ\nLOOP_END\nSPEED_OFF\nEND", see=[117])
add("flow", 117, "SPEED_OFF", "通常の速度に戻す",
    [], "1 ティック (約 1 ミリ秒) に 1 文の実行に戻します。実行開始時はこの状態です。",
    "OPEN\nSPEED_ON\nSENDS(\"A\")\nSPEED_OFF\nEND", see=[116])

# ---- Interrupts and sleep, base 200 ----
INT_NOTE = ("割り込みは文と文の間でだけ、受信中でなく別の割り込み処理中でもないときに受け付けられ、"
            "処理はサブルーチンのように動いて <code>RET</code> で戻ります。受け付けると登録は消えるので、"
            "続けて受けたいときは処理の中でもう一度登録します。空のラベル \"\" で登録を取り消します。")
add("int", 200, "INT_RV(\"label\")", "受信割り込みの処理を登録する",
    [("\"label\"", "ラベル", "定義されているラベル名、または \"\" (取り消し)")],
    "ポートにデータが届いたときに実行する処理を登録します。受信文 (RECE...) は実行中ずっとこの登録を"
    "取り消すので、受信文の後でまた登録してください。" + INT_NOTE,
    "OPEN\nINT_RV(\"GOT\")\nSLEEP(0)\nEND\n:GOT\nRECET(1)\nRET",
    compile=[LABEL_ERR], see=[107, 220, 12000])
for n in range(1, 10):
    add("int", 200 + n, f"INT_B{n}(\"label\")", f"ユーザーボタン UB{n} の処理を登録する",
        [("\"label\"", "ラベル", "定義されているラベル名、または \"\" (取り消し)")],
        f"ツールバーのユーザーボタン UB{n} が押されたときに実行する処理を登録します。登録されている間だけ"
        f"ボタンが押せるようになり、ボタンのツールチップにラベル名が表示されます。" + INT_NOTE,
        f"INT_B{n}(\"PUSH{n}\")\nSLEEP(0)\nEND\n:PUSH{n}\nSENDS(\"B{n}\")\nINT_B{n}(\"PUSH{n}\")\nRET",
        compile=[LABEL_ERR], see=[200 + (n % 9) + 1, 107, 12000])
add("int", 210, "INT_COMMERR(\"label\")", "回線エラー割り込みの処理を登録する",
    [("\"label\"", "ラベル", "定義されているラベル名、または \"\" (取り消し)")],
    "ポートが回線エラー (フレーミング・パリティ・オーバーラン・ブレークなど) を報告したときに実行する処理を"
    "登録します。回線エラーは登録に関係なくログ・送信・受信の 3 画面に書かれます。" + INT_NOTE,
    "OPEN\nINT_COMMERR(\"LINEERR\")\nRECE_ETX\nEND\n:LINEERR\n%回線エラー\nERR_CLR\nRET",
    compile=[LABEL_ERR],
    lines=["【フレーミングエラー】", "【パリティエラー】", "【オーバーランエラー】", "【ブレーク条件検出】",
           "【通信中Ｉ／Ｏエラー】", "【モードサポートエラー】", "【デバイス受信バッファオーバーエラー】",
           "【デバイス送信バッファオーバーエラー】"],
    see=[20, 822, 12000])
for n in range(1, 10):
    add("int", 210 + n, f"INT_T{n}(seconds, \"label\")", f"インターバルタイマー {n} を設定する",
        [("seconds", "数値", "1～30000 (秒)"),
         ("\"label\"", "ラベル", "定義されているラベル名、または \"\" (タイマー停止)")],
        f"タイマー {n} を seconds 秒後に一度だけ動かし、そのとき処理を実行します。周期的に動かしたいときは"
        f"処理の中でもう一度 <code>INT_T{n}(</code> を書きます。空のラベルでタイマーを止めます。" + INT_NOTE,
        f"OPEN\nINT_T{n}(5, \"TICK{n}\")\nSLEEP(0)\nEND\n:TICK{n}\nSEND_ENQ\nINT_T{n}(5, \"TICK{n}\")\nRET",
        compile=[LABEL_ERR], see=[210 + (n % 9) + 1, 220, 12000])
add("int", 220, "SLEEP(seconds)", "一定時間待つ",
    [("seconds", "数値", "0～30000 (秒)、0 は数字 0 一文字で書く")],
    "seconds 秒待ちます。待っている間も割り込みは受け付けられ、割り込みを受けると待ちは終わり、処理の "
    "<code>RET</code> の後は <code>SLEEP(</code> の次の行から続きます (残り時間は捨てられます)。"
    "<code>SLEEP(0)</code> は割り込みか停止まで待ち続けます。",
    "OPEN\nSEND_ENQ\nSLEEP(2)\nSEND_EOT\nEND", see=[200, 211, 12000])

# ---- Control characters, base 300 ----
for i, c in enumerate(CTRL):
    add("ctrl", 300 + i, f"{c}_CHAR(\"hh\")", f"{c} として使うバイトを設定する",
        [("\"hh\"", "バイト (16進 2 桁を引用符で囲む)", "\"00\"～\"FF\"")],
        f"制御文字の名前 {c} ({CTRL_MEANING[c]}) に使うバイトを hh にします。実行開始時は {CTRL_DEFAULT[c]} です。"
        f"以後、<code>SEND_{c}</code>、<code>RECE_{c}</code>、<code>IF_{c}(</code>、ＢＣＣの範囲の判定、"
        f"データ画面の表示名 ({c}) がこのバイトを使います。<code>{c}_CHAR(\"{CTRL_DEFAULT[c]}\")</code> の 2 桁"
        f"ちょうどが必要で、\"2\" や \"002\"、引用符なしは文法エラーです。",
        f"{c}_CHAR(\"{'41' if c == 'STX' else CTRL_DEFAULT[c]}\")\nOPEN\nSEND_{c}\nEND",
        see=[704 + i, 615 + i, 805 + i, "datawin.html"])


def bcc_exchange(recv_type="RBCC1", recv_mode="RBCC+", send_type="SBCC1", send_mode="SBCC+"):
    """A block sent with its BCC and checked again as it comes back (loopback)."""
    end = "SEND_ETX\n" if send_type == "SBCC1" else ""
    size = "RECE_ETX\nRECEZ(1)" if send_type == "SBCC1" else "RECEZ(6)"
    return (f"{recv_type}\n{recv_mode}\n{send_type}\n{send_mode}\nTIME_OUT(2)\nOPEN\n"
            f"SBUFF_CLR(1)\nSEND_STX\nSENDS(\"DATA\")\n{end}SEND_BCC\nRBUFF_CLR(1)\n{size}\n"
            "IF_BCC(\"OK\", \"NG\")\n:OK\n%BCC 一致\nEND\n:NG\n%BCC 不一致\nEND")

# ---- BCC, base 400 ----
BCC_METHODS = {
    "+~": ("加算 (折り返し)", "バイトの和の下位 8 ビット。ビット 7 が 1 ならその 1 の補数 (結果は常に 0x80 未満。和 0x85 は 0x7A、0x45 はそのまま)"),
    "+": ("加算", "バイトの和の下位 8 ビット"),
    "^~": ("排他的論理和 (折り返し)", "バイトの排他的論理和。ビット 7 が 1 ならその 1 の補数"),
    "^": ("排他的論理和", "バイトの排他的論理和"),
}
add("bcc", 400, "RBCC1", "受信ＢＣＣの形式 1 (ETX/ETB まで)",
    [], "<code>IF_BCC(</code> が調べる受信ブロックの形式を 1 にします (実行開始時の値)。受信バッファの最初の "
    "STX の次から、最後から 2 番目のバイト (ETX または ETB でなければならない) までを計算し、最後のバイトと比べます。",
    bcc_exchange(),
    see=[401, 804, 14000])
add("bcc", 401, "RBCC2", "受信ＢＣＣの形式 2 (終わりの文字を問わない)",
    [], "<code>IF_BCC(</code> の受信ブロックの形式を 2 にします。最初の STX の次から最後から 2 番目のバイトまでを"
    "計算し、最後のバイトと比べます。ETX・ETB で終わることは求めません (送信側の <code>SBCC2</code> と対になる形式)。",
    bcc_exchange(recv_type="RBCC2", send_type="SBCC2"),
    see=[400, 804, 403, 14000])
add("bcc", 402, "SBCC1", "送信ＢＣＣの形式 1 (ETX/ETB まで)",
    [], "<code>SEND_BCC</code> の形式を 1 にします (実行開始時の値)。送信バッファの最初の STX の次から最後に送った"
    "バイトまでを計算します。最後に送ったバイトは ETX か ETB でなければなりません。",
    bcc_exchange(),
    see=[403, 711, 14000])
add("bcc", 403, "SBCC2", "送信ＢＣＣの形式 2 (終わりの文字を問わない)",
    [], "<code>SEND_BCC</code> の形式を 2 にします。最初の STX の次から最後に送ったバイトまでを、最後の文字を問わずに"
    "計算します。",
    bcc_exchange(recv_type="RBCC2", send_type="SBCC2"), see=[402, 711, 401, 14000])
for i, (suffix, side) in enumerate([("+~", "R"), ("+", "R"), ("^~", "R"), ("^", "R"),
                                    ("+~", "S"), ("+", "S"), ("^~", "S"), ("^", "S")]):
    ctx = 404 + i
    name, how = BCC_METHODS[suffix]
    recv = side == "R"
    kw = ("RBCC" if recv else "SBCC") + suffix
    use = "<code>IF_BCC(</code> が受信ブロックを調べる" if recv else "<code>SEND_BCC</code> が送る"
    default = " 実行開始時の値です。" if suffix == "+" else ""
    example = bcc_exchange(recv_mode="RBCC" + suffix, send_mode="SBCC" + suffix)
    add("bcc", ctx, kw, f"{'受信' if recv else '送信'}ＢＣＣの計算方法: {name}",
        [], f"{use}ＢＣＣの計算方法を「{name}」にします: {how}。{default}範囲が空なら 0 です。",
        example, see=[804 if recv else 711, 400 if recv else 402, 14000])

# ---- Time-out and buffers, base 500 ----
add("tb", 500, "TIME_OUT(seconds)", "受信タイムアウトを設定する",
    [("seconds", "数値", "0～30000 (秒)、0 はタイムアウトなし")],
    "これから始まる受信文 (<code>RECET(</code>・<code>RECETF(</code> 以外) の制限時間を seconds 秒にします。"
    "時間内に終わらないと受信は打ち切られ、ログと受信画面に行が書かれ、次の行へ進みます。"
    "実行開始時は 0 (制限なし) です。実行中の受信には影響しません。",
    "TIME_OUT(3)\nOPEN\nSEND_ENQ\nRECE_ACK\nIF_RECEZ(0, \"NORESP\", \"\")\nEND\n:NORESP\n%応答なし\nEND",
    lines=["【受信タイムアウト】%d バイト受信"], see=[16000, 802])
add("tb", 501, "RBUFF_CLR(0|1|9)", "受信バッファを空にする",
    [("0|1|9", "数値", "1: プログラムの受信バッファ、0: ポートの受信キュー、9: 両方")],
    "1 または 9 で受信バッファを空にし、次に受信したバイトは位置 1 から入ります。0 または 9 でポート側に"
    "たまっている未読の受信データを捨てます。ブロックを受ける前に <code>RBUFF_CLR(1)</code> しておくと、"
    "<code>IF_BCC(</code> や位置指定の判断がそのブロックを相手にします。",
    "TIME_OUT(2)\nOPEN\nRBUFF_CLR(9)\nSENDS(\"ABCD\")\nSEND_ETX\nRECE_ETX\nIF_RECEBZ(5, \"\", \"NG\")\nEND\n:NG\nEND",
    lines=["【受信バッファクリア(RBUFF_CLR)エラー[%d]】"], see=[503, 502, 804])
add("tb", 502, "RBUFF_FILE(\"file\")", "受信バッファをファイルに追記する",
    [("\"file\"", "ファイル名", "空でないこと")],
    "受信バッファの内容全体をファイルの末尾にそのままのバイトで追記します。ファイルがなければ作ります。"
    "開けないときはログに行を書き、次の行へ進みます。",
    "OPEN\nRECEZ(10)\nRBUFF_FILE(\"received.bin\")\nEND",
    lines=["受信バッファクリア(RBUFF_FILE)エラー"], see=[501, 504])
add("tb", 503, "SBUFF_CLR(0|1|9)", "送信バッファを空にする",
    [("0|1|9", "数値", "1: プログラムの送信バッファ、0: ポートの送信キュー、9: 両方")],
    "1 または 9 で送信バッファ (送ったバイトの控え) を空にします。0 または 9 でポート側の未送信データを"
    "中止して捨てます。ブロックを送る前に <code>SBUFF_CLR(1)</code> しておかないと、<code>SEND_BCC</code> "
    "は実行中最初に送った STX から計算します。",
    "SBUFF_CLR(1)\nOPEN\nSEND_STX\nSENDS(\"A\")\nSEND_ETX\nSEND_BCC\nEND",
    lines=["【送信バッファクリア(SBUFF_CLR)エラー[%d]】"], see=[501, 504, 711])
add("tb", 504, "SBUFF_FILE(\"file\")", "送信バッファをファイルに追記する",
    [("\"file\"", "ファイル名", "空でないこと")],
    "送信バッファの内容全体をファイルの末尾に追記します。ファイルがなければ作ります。"
    "開けないときはログに行を書き、次の行へ進みます。",
    "OPEN\nSENDS(\"ABC\")\nSBUFF_FILE(\"sent.bin\")\nEND",
    lines=["受信バッファクリア(SBUFF_FILE)エラー"], see=[503, 502])

# ---- Receive, base 600 ----
RECE_COMMON = ("届いたバイトは受信バッファの後ろに追加され (<code>RBUFF_CLR(1)</code> まで残る)、"
               "受信画面に 16進で表示されます。受信中は他の文も割り込みも進みません。")
RECE_TIMEOUT = ("<code>TIME_OUT(</code> の時間内に終わらないと打ち切り、次の行へ進みます。")
RECE_LINES = ["【受信終了】 %d バイト受信 (受信画面)", "【受信タイムアウト】%d バイト受信 (ログと受信画面)",
              "【ポートＲＥＡＤエラー[%d]】【受信中止】 %d バイト受信 (ログと受信画面)",
              "【受信バッファオーバーフローエラー】 / メッセージ「受信バッファがいっぱいです。（受信バッファオーバーフローエラー）」"]
FILE_LINE = "【受信データファイルエラー】 (ファイルを開けないとき、ログ)"
FILE_ARG = ("\"file\"", "ファイル名", "空でないこと。受信したバイトを末尾に追記 (なければ作る)")
FILE_NOTE = " 受信したバイトはファイルの末尾にも追記されます。"

add("rece", 600, "RECETF(seconds, \"file\")", "一定時間受信してファイルにも保存する",
    [("seconds", "数値", "0～30000 (秒)、0 は停止まで"), FILE_ARG],
    "seconds 秒のあいだ届いたバイトをすべて受け取ります。" + RECE_COMMON + FILE_NOTE,
    "OPEN\nRECETF(5, \"rx.dat\")\nEND",
    lines=[RECE_LINES[0], RECE_LINES[2], FILE_LINE], see=[611, 16000])
add("rece", 601, "RECEXF(\"hex\", \"file\")", "指定のバイト列が届くまで受信してファイルにも保存する",
    [("\"hex\"", "16進データ", "2 桁ずつ続けて書く (間に空白は不可)"), FILE_ARG],
    "この文で受信したバイトの中に hex のバイト列が現れたところで終わります。" + RECE_COMMON + RECE_TIMEOUT + FILE_NOTE,
    "OPEN\nRECEXF(\"0D0A\", \"lines.dat\")\nEND",
    lines=RECE_LINES + [FILE_LINE], see=[612, 500, 16000])
add("rece", 602, "RECESF(\"string\", \"file\")", "指定の文字列が届くまで受信してファイルにも保存する",
    [("\"string\"", "文字列", "1 文字以上。空白もデータ、\\r \\n などのエスケープ可"), FILE_ARG],
    "この文で受信したバイトの中に string が現れたところで終わります。" + RECE_COMMON + RECE_TIMEOUT + FILE_NOTE,
    "OPEN\nRECESF(\"OK\\r\\n\", \"answer.txt\")\nEND",
    lines=RECE_LINES + [FILE_LINE], see=[613, 500, 16000])
add("rece", 603, "RECEZF(count, \"file\")", "指定バイト数を受信してファイルにも保存する",
    [("count", "数値", "1～1000000"), FILE_ARG],
    "この文で count バイト受信したところで終わります。" + RECE_COMMON + RECE_TIMEOUT + FILE_NOTE,
    "OPEN\nRECEZF(128, \"block.bin\")\nEND",
    lines=RECE_LINES + [FILE_LINE], see=[614, 500, 16000])
for i, c in enumerate(CTRL):
    add("rece", 604 + i, f"RECEF_{c}(\"file\")", f"{c} が届くまで受信してファイルにも保存する",
        [FILE_ARG],
        f"{c} ({CTRL_MEANING[c]}、<code>{c}_CHAR(</code> で変更可) のバイトが届いたところで終わります。"
        f"その後ろのバイトはポートに残り、次の受信文が受け取ります。" + RECE_COMMON + RECE_TIMEOUT + FILE_NOTE,
        f"OPEN\nRECEF_{c}(\"rx.dat\")\nEND",
        lines=RECE_LINES + [FILE_LINE], see=[615 + i, 300 + i, 16000])
add("rece", 611, "RECET(seconds)", "一定時間受信する",
    [("seconds", "数値", "0～30000 (秒)、0 は停止まで")],
    "seconds 秒のあいだ届いたバイトをすべて受け取り、データが来ても来なくても時間が来たら終わります。"
    "<code>TIME_OUT(</code> は使いません。" + RECE_COMMON,
    "OPEN\nSEND_ENQ\nRECET(2)\nIF_RECEZ(0, \"NONE\", \"\")\nEND\n:NONE\n%応答なし\nEND",
    lines=[RECE_LINES[0], RECE_LINES[2]], see=[600, 802, 16000])
add("rece", 612, "RECEX(\"hex\")", "指定のバイト列が届くまで受信する",
    [("\"hex\"", "16進データ", "2 桁ずつ続けて書く (間に空白は不可)")],
    "この文で受信したバイトの中に hex のバイト列が現れたところで終わります。1 バイトずつ読むので、"
    "後ろのバイトはポートに残ります。" + RECE_COMMON + RECE_TIMEOUT,
    "TIME_OUT(5)\nOPEN\nRECEX(\"0D0A\")\nEND",
    lines=RECE_LINES, see=[601, 801, 16000])
add("rece", 613, "RECES(\"string\")", "指定の文字列が届くまで受信する",
    [("\"string\"", "文字列", "1 文字以上。空白もデータ、\\r \\n などのエスケープ可")],
    "この文で受信したバイトの中に string が現れたところで終わります。何回かに分かれて届いても、"
    "最後のバイトが届いた時点で終わります。" + RECE_COMMON + RECE_TIMEOUT,
    "TIME_OUT(5)\nOPEN\nSENDS(\"AT\\r\")\nRECES(\"OK\")\nEND",
    lines=RECE_LINES, see=[602, 800, 16000])
add("rece", 614, "RECEZ(count)", "指定バイト数を受信する",
    [("count", "数値", "1～1000000")],
    "この文で count バイト受信したところで終わります。ＢＣＣなど決まった長さのデータを受けるのに使います。"
    + RECE_COMMON + RECE_TIMEOUT,
    "TIME_OUT(2)\nOPEN\nSBUFF_CLR(1)\nSEND_STX\nSENDS(\"A\")\nSEND_ETX\nSEND_BCC\nRBUFF_CLR(1)\nRECE_ETX\nRECEZ(1)\n"
    "IF_BCC(\"\", \"NG\")\nEND\n:NG\nEND",
    lines=RECE_LINES, see=[603, 802, 16000])
for i, c in enumerate(CTRL):
    add("rece", 615 + i, f"RECE_{c}", f"{c} が届くまで受信する",
        [],
        f"{c} ({CTRL_MEANING[c]}、<code>{c}_CHAR(</code> で変更可) のバイトが届いたところで終わります。"
        f"その後ろのバイト (ＢＣＣなど) はポートに残り、次の受信文が受け取ります。" + RECE_COMMON + RECE_TIMEOUT,
        f"TIME_OUT(10)\nOPEN\nRECE_{c}\nIF_RECEZ(0, \"TIMEOUT\", \"\")\nEND\n:TIMEOUT\n%{c} が来ない\nEND",
        lines=RECE_LINES, see=[604 + i, 300 + i, 805 + i, 16000])
CTRL_SET = ("\"c1\"～\"c5\"", "制御文字名",
            "\"STX\" \"ETB\" \"ETX\" \"EOT\" \"ENQ\" \"ACK\" \"NAK\" (大文字、引用符付き) または \"\"。5 つとも書き、少なくとも 1 つは名前")
add("rece", 622, "RECEF_CTRL(\"c1\", \"c2\", \"c3\", \"c4\", \"c5\", \"file\")",
    "いずれかの制御文字が届くまで受信してファイルにも保存する",
    [CTRL_SET, FILE_ARG],
    "指定した制御文字のどれかが届いたところで終わります。重複した名前は 1 つにまとめられます。"
    + RECE_COMMON + RECE_TIMEOUT + FILE_NOTE,
    "OPEN\nRECEF_CTRL(\"ACK\", \"NAK\", \"\", \"\", \"\", \"answer.dat\")\nEND",
    lines=RECE_LINES + [FILE_LINE], see=[623, 16000])
add("rece", 623, "RECE_CTRL(\"c1\", \"c2\", \"c3\", \"c4\", \"c5\")", "いずれかの制御文字が届くまで受信する",
    [CTRL_SET],
    "指定した制御文字のどれかが届いたところで終わります。どれが届いたかは <code>IF_ACK(</code> などで調べます。"
    + RECE_COMMON + RECE_TIMEOUT,
    "OPEN\nRBUFF_CLR(1)\nSEND_ENQ\nRECE_CTRL(\"ACK\", \"NAK\", \"\", \"\", \"\")\nIF_ACK(1, \"\", \"NG\")\nEND\n:NG\nEND",
    lines=RECE_LINES, see=[622, 810, 811, 16000])

# ---- Send, base 700 ----
SEND_END = "【送信終了】 %d バイト送信 (送信画面)"
SEND_FAIL = "【ポートＷＲＩＴＥエラー[%d]】【送信中止】 (ログと送信画面)"
SEND_OVER = "【送信バッファオーバーフローエラー】 / メッセージ「送信バッファがいっぱいです。（送信バッファオーバーフローエラー）」"
SEND_COMMON = ("送ったバイトは送信画面に 16進で表示され、送信バッファ (<code>SEND_BCC</code>・"
               "<code>SBUFF_FILE(</code> が使う控え) に追加されます。ポートが全部受け取るまで待ってから次の行へ進みます。")
add("send", 700, "SENDF(\"file\", start, count)", "ファイルの一部を送信する",
    [("\"file\"", "ファイル名", "空でないこと"), ("start", "数値", "1～1000000 (最初のバイトの位置、1 から)"),
     ("count", "数値", "1～1000000、start + count - 1 が 1000000 以下")],
    "ファイルの start バイト目から count バイトを、256 バイトずつ送ります。" + SEND_COMMON,
    "OPEN\nSBUFF_CLR(1)\nSENDS(\"0123456789\")\nSBUFF_FILE(\"data.bin\")\nSENDF(\"data.bin\", 1, 10)\nEND",
    lines=["【送信終了】 %d バイト送信", "【送信ファイルエラー】[%s] (開けない、または通常のファイルでない: FIFO・デバイス・フォルダは開かずに断る)",
           "【送信ファイルサイズエラー】[%s] (ファイルが短い)",
           "【ポートＷＲＩＴＥエラー[%d]】【送信中止】 %d バイト送信", SEND_OVER],
    see=[703, 816, 17000])
add("send", 701, "SENDS(\"string\")", "文字列を送信する",
    [("\"string\"", "文字列", "1 文字以上。空白もそのまま送る。\\r \\n \\t \\a \\b \\f \\v \\\\ \\\" \\' \\? が使える")],
    "引用符の間の文字をそのまま (エスケープは置き換えて、日本語は Shift-JIS で) 送ります。" + SEND_COMMON,
    "OPEN\nSENDS(\"AT\\r\\n\")\nEND",
    lines=[SEND_END, SEND_FAIL, SEND_OVER], see=[702, 613, 17000])
add("send", 702, "SENDX(\"hex\")", "16進データを送信する",
    [("\"hex\"", "16進データ", "2 桁ずつ続けて書く。前後の空白は無視、間の空白は不可")],
    "2 桁ごとに 1 バイトとして送ります。" + SEND_COMMON,
    "OPEN\nSENDX(\"02414203\")\nEND",
    lines=[SEND_END, SEND_FAIL, SEND_OVER], see=[701, 612, 17000])
add("send", 703, "SENDR(start, count)", "受信バッファの一部を送信する (折り返し)",
    [("start", "数値", "1～1000000"), ("count", "数値", "1～1000000、start + count - 1 が 1000000 以下")],
    "受信バッファの start バイト目から count バイトを送ります。受け取ったデータを送り返すのに使います。" + SEND_COMMON,
    "OPEN\nRBUFF_CLR(1)\nRECEZ(4)\nSENDR(1, 4)\nEND",
    lines=[SEND_END, "【送信する為の受信バッファデータ不足エラー】【送信中止】 (ログと送信画面)",
           SEND_FAIL, SEND_OVER], see=[614, 700, 17000])
for i, c in enumerate(CTRL):
    add("send", 704 + i, f"SEND_{c}", f"{c} を送信する",
        [], f"{c} ({CTRL_MEANING[c]}) のバイト 1 つを送ります。実行開始時は 0x{CTRL_DEFAULT[c]} で、"
        f"<code>{c}_CHAR(</code> で変えられます。" + SEND_COMMON,
        f"OPEN\nSEND_{c}\nEND" if c not in ("STX", "ETX") else
        "OPEN\nSBUFF_CLR(1)\nSEND_STX\nSENDS(\"DATA\")\nSEND_ETX\nSEND_BCC\nEND",
        lines=["【送信終了】 1 バイト送信", SEND_FAIL, SEND_OVER], see=[300 + i, 615 + i, 17000])
add("send", 711, "SEND_BCC", "ＢＣＣを送信する",
    [], "送信バッファの最初の STX の次から最後に送ったバイトまでのＢＣＣを計算して 1 バイト送ります。計算方法は "
    "<code>SBCC+</code> などで、形式は <code>SBCC1</code> / <code>SBCC2</code> で選びます。"
    "送信画面には 0x%02X(BCC）と表示されます。ふつうは <code>SBUFF_CLR(1)</code>、<code>SEND_STX</code>、"
    "本文、<code>SEND_ETX</code>、<code>SEND_BCC</code> の順に書きます。",
    "SBCC1\nSBCC^\nOPEN\nSBUFF_CLR(1)\nSEND_STX\nSENDS(\"12345\")\nSEND_ETX\nSEND_BCC\nEND",
    lines=["【送信終了】 1 バイト送信", "【ＢＣＣ送信で２バイト未満送信】【送信中止】",
           "【ＢＣＣ送信する為のＳＴＸ未送信エラー】【送信中止】",
           "【ＢＣＣ送信する為のＥＴＸ／ＥＴＢ未送信エラー】【送信中止】 (SBCC1 のとき)", SEND_FAIL],
    see=[402, 403, 409, 804, 14000, 17000])

# ---- Conditions, base 800 ----
TARGETS = [("\"A\"", "ラベル", "条件が成り立つときの飛び先。\"\" は次の行"),
           ("\"B\"", "ラベル", "成り立たないときの飛び先。\"\" は次の行")]
IF_COMPILE = [LABEL_ERR, SAME_ERR + " (A と B が同じ行になるとき)"]
IF_NOTE = " 条件判断は必ずどちらかへ飛び、そのまま次へ進むことはありません (\"\" が次の行を表します)。"
POS = ("pos", "数値", "1～1000000 (受信バッファの位置、1 から)")


def add_if(ctx, syntax, title, args, run, example, lines=(), see=()):
    add("if", ctx, syntax, title, list(args) + TARGETS, run + IF_NOTE, example, lines=lines,
        compile=IF_COMPILE, see=list(see) + [18000])


add_if(800, "IF_RECES(pos, \"string\", \"A\", \"B\")", "受信バッファの文字列を調べる",
       [POS, ("\"string\"", "文字列", "1 文字以上、空白もデータ")],
       "受信バッファの pos バイト目から string と同じバイトが並んでいれば A、違えば B へ飛びます。"
       "受信したデータより後ろにはみ出すときは B です。",
       "OPEN\nRBUFF_CLR(1)\nRECES(\"\\r\")\nIF_RECES(1, \"OK\", \"\", \"NG\")\nEND\n:NG\nEND",
       see=[801, 613])
add_if(801, "IF_RECEX(pos, \"hex\", \"A\", \"B\")", "受信バッファの 16進データを調べる",
       [POS, ("\"hex\"", "16進データ", "2 桁ずつ続けて書く")],
       "受信バッファの pos バイト目から hex のバイト列が並んでいれば A、違えば (はみ出すときも) B へ飛びます。",
       "OPEN\nRBUFF_CLR(1)\nRECEZ(2)\nIF_RECEX(1, \"0D0A\", \"\", \"NG\")\nEND\n:NG\nEND",
       see=[800, 612])
add_if(802, "IF_RECEZ(count, \"A\", \"B\")", "最後の受信文のバイト数を調べる",
       [("count", "数値", "0～1000000")],
       "最後の受信文が受け取ったバイト数 (タイムアウトで終わったときはそれまでの数) が count なら A、違えば B へ飛びます。"
       "<code>IF_RECEZ(0, ...)</code> で無応答を調べられます。",
       "TIME_OUT(2)\nOPEN\nRECE_ETX\nIF_RECEZ(0, \"NONE\", \"\")\nEND\n:NONE\n%応答なし\nEND",
       see=[803, 500])
add_if(803, "IF_RECEBZ(count, \"A\", \"B\")", "受信バッファ全体のバイト数を調べる",
       [("count", "数値", "0～1000000")],
       "受信バッファにたまっているバイト数 (前回の <code>RBUFF_CLR(1)</code> からの合計) が count なら A、違えば B へ飛びます。",
       "OPEN\nRBUFF_CLR(1)\nRECEZ(3)\nRECEZ(3)\nIF_RECEBZ(6, \"\", \"NG\")\nEND\n:NG\nEND",
       see=[802, 501])
add_if(804, "IF_BCC(\"A\", \"B\")", "受信ブロックのＢＣＣを調べる",
       [],
       "受信バッファ全体を 1 つのブロックとして、最初の STX の次からのＢＣＣを <code>RBCC+</code> などの方法で"
       "計算し、最後に受信したバイトと等しければ A、違えば B へ飛びます。形式 <code>RBCC1</code> では最後から 2 番目の"
       "バイトが ETX か ETB でなければなりません。受信前に <code>RBUFF_CLR(1)</code> しておきます。",
       bcc_exchange(),
       lines=["【ＢＣＣ判断で３バイト未満受信】", "【ＢＣＣ判断でＳＴＸ未受信】", "【ＢＣＣ判断でＥＴＸ／ＥＴＢ未受信】"],
       see=[400, 401, 405, 711, 14000])
for i, c in enumerate(CTRL):
    add_if(805 + i, f"IF_{c}(pos, \"A\", \"B\")", f"受信バッファの {c} を調べる",
           [POS],
           f"受信バッファの pos バイト目が {c} (<code>{c}_CHAR(</code> で変更可) なら A、違えば B へ飛びます。"
           "受信したデータより後ろの位置も B です。",
           f"OPEN\nRBUFF_CLR(1)\nSEND_ENQ\nRECEZ(1)\nIF_{c}(1, \"\", \"OTHER\")\nEND\n:OTHER\nEND",
           see=[300 + i, 615 + i])
for i, (line, bit) in enumerate([("CTS", "0x10"), ("DSR", "0x20"), ("RING", "0x40"), ("RLSD", "0x80")]):
    add_if(812 + i, f"IF_{line}(\"A\", \"B\")", f"{line} 線の状態を調べる",
           [],
           f"開いているポートの {line} 線{'(キャリア検出、DCD)' if line == 'RLSD' else ''}がオンなら A、"
           "オフなら B へ飛びます。状態を取れないとき (ポートが閉じている: エラー番号 6、疑似端末など制御線のない装置) は"
           "ログに行を書き、どちらにも飛ばずに次の行へ進みます。",
           f"OPEN\nIF_{line}(\"\", \"OFF\")\nSENDS(\"ON\")\nEND\n:OFF\n%{line} オフ\nEND",
           lines=["【ライン状態取得エラー[%d]】"], see=[812 + (i + 1) % 4] + {"CTS": [2], "DSR": [3, 5]}.get(line, []) + ["ports.html"])
FILE_IF = ("\"file\"", "ファイル名", "空でないこと")
add_if(816, "IF_FILES(\"file\", pos, \"string\", \"A\", \"B\")", "ファイルの中の文字列を調べる",
       [FILE_IF, ("pos", "数値", "1～1000000 (ファイルの位置、1 から)"), ("\"string\"", "文字列", "1 文字以上")],
       "ファイルの pos バイト目から string と同じバイトが並んでいれば A、違えば B へ飛びます。",
       "OPEN\nSBUFF_CLR(1)\nSENDS(\"READY\")\nSBUFF_FILE(\"status.txt\")\nIF_FILES(\"status.txt\", 1, \"READY\", \"\", \"WAIT\")\nEND\n:WAIT\nEND",
       lines=["【判断ファイルエラー】[%s] (開けない: B へ)", "【判断ファイルサイズエラー】[%s] (ファイルが短い: B へ)"],
       see=[817, 819])
add_if(817, "IF_FILEX(\"file\", pos, \"hex\", \"A\", \"B\")", "ファイルの中の 16進データを調べる",
       [FILE_IF, ("pos", "数値", "1～1000000"), ("\"hex\"", "16進データ", "2 桁ずつ続けて書く")],
       "ファイルの pos バイト目から hex のバイト列が並んでいれば A、違えば B へ飛びます。",
       "OPEN\nSBUFF_CLR(1)\nSEND_STX\nSBUFF_FILE(\"block.bin\")\nIF_FILEX(\"block.bin\", 1, \"02\", \"\", \"BAD\")\nEND\n:BAD\nEND",
       lines=["【判断ファイルエラー】[%s]", "【判断ファイルサイズエラー】[%s]"], see=[816, 819])
add_if(818, "IF_FILEZ(\"file\", count, \"A\", \"B\")", "ファイルの大きさを調べる",
       [FILE_IF, ("count", "数値", "0～1000000 (バイト)")],
       "ファイルの長さが count バイトなら A、違えば B へ飛びます。開けないときはログに行を書いて B へ飛びます。",
       "OPEN\nSBUFF_CLR(1)\nSBUFF_FILE(\"empty.dat\")\nIF_FILEZ(\"empty.dat\", 0, \"EMPTY\", \"\")\nEND\n:EMPTY\n%空のファイル\nEND",
       lines=["【判断ファイルエラー】[%s]"], see=[819, 816])
add_if(819, "IF_FILE(\"file\", \"A\", \"B\")", "ファイルがあるか調べる",
       [FILE_IF],
       "ファイルを読み込み用に開ければ A、開けなければ B へ飛びます (ログには何も書きません)。",
       ":WAIT\nIF_FILE(\"go.flag\", \"GO\", \"\")\nSLEEP(1)\nGOTO(\"WAIT\")\n:GO\nEND",
       see=[818, 113])
add_if(820, "IF_MBOX(\"A\", \"B\")", "MBOX_YN の答えを調べる",
       [],
       "最後の <code>MBOX_YN(</code> で「はい」が押されていれば A、「いいえ」またはまだ尋ねていなければ B へ飛びます。",
       "OPEN\nMBOX_YN(\"送信しますか？\")\nIF_MBOX(\"\", \"SKIP\")\nSENDS(\"DATA\")\n:SKIP\nEND",
       see=[114])
add_if(821, "IF_ERR(\"A\", \"B\")", "最後のポート操作が成功したか調べる",
       [],
       "最後のポート操作 (または <code>EXEC(</code>・<code>DELFILE(</code>) のエラー番号が 0 (エラーなし) なら A、"
       "エラーが記録されていれば B へ飛びます。ほかの判断と逆に、<b>正常のとき A</b> です。"
       "番号は <code>COMMERR_CLR</code> で消せます。",
       "OPEN\nIF_ERR(\"\", \"NG\")\nSENDS(\"OK\")\nEND\n:NG\nMBOX(\"OPEN 失敗\")\nEND",
       see=[21, 14, "errors.html"])
add_if(822, "IF_COMMERR(\"A\", \"B\")", "回線エラーがなかったか調べる",
       [],
       "最後に <code>ERR_CLR</code> してから回線エラー (フレーミング・パリティなど) が記録されていなければ A、"
       "記録されていれば B へ飛びます。<b>正常のとき A</b> です。",
       "OPEN\nERR_CLR\nRECE_ETX\nIF_COMMERR(\"\", \"BAD\")\nSEND_ACK\nEND\n:BAD\nSEND_NAK\nEND",
       see=[20, 210])
add_if(823, "IF_LOOP(count, \"A\", \"B\")", "繰り返しの何回目か調べる",
       [("count", "数値", "1～30000")],
       "いちばん内側の繰り返しが count 回目なら A、違えば B へ飛びます。繰り返しの外では B です。",
       "OPEN\nLOOP(3)\nIF_LOOP(1, \"\", \"REST\")\nSENDS(\"FIRST\")\n:REST\nSEND_ENQ\nLOOP_END\nEND",
       see=[108, 109])

# ---- Windows, base 900 ----
WIN_WORDS = ("DSP: この画面への出力を再開、NON: この画面への出力を止める (エラー行も書かれない)、"
             "ICO: 最小化、NOR: 通常の大きさ、MAX: 最大化、CLS: 内容を消す (保存の確認も出なくなる)")
add("win", 900, "WIN_SEQ(DSP|NON|ICO|NOR|MAX)", "シーケンス画面の表示を変える",
    [("DSP|NON|ICO|NOR|MAX", "語 (大文字小文字は区別しない、引用符なし)", "左のいずれか。CLS は不可")],
    "DSP: 実行中の行を選択表示する (実行開始時)、NON: 実行中の行を表示しない (キャレットはそのまま)、"
    "ICO: 最小化、NOR: 通常の大きさ、MAX: 最大化。",
    "OPEN\nWIN_SEQ(NON)\nSPEED_ON\nLOOP(1000)\nSEND_ENQ\nLOOP_END\nWIN_SEQ(DSP)\nEND", see=[901, 19000])
for ctx, kw, name in ((901, "WIN_LOG", "ログ画面"), (902, "WIN_SND", "送信画面"), (903, "WIN_RCV", "受信画面")):
    add("win", ctx, f"{kw}(DSP|NON|ICO|NOR|MAX|CLS)", f"{name}の表示と出力を変える",
        [("DSP|NON|ICO|NOR|MAX|CLS", "語 (大文字小文字は区別しない、引用符なし)", "左のいずれか")],
        f"{name}について、{WIN_WORDS}。実行開始時はどの画面も DSP です。",
        f"{kw}(CLS)\n{kw}(MAX)\nOPEN\nSENDS(\"A\")\n{kw}(NOR)\nEND",
        see=[x for x in (901, 902, 903) if x != ctx] + [19000, "datawin.html"])
add("win", 904, "WIN_COM(ICO|NOR)", "通信情報ウィンドウを隠す・表示する",
    [("ICO|NOR", "語", "ICO 隠す、NOR 表示する (アクティブにはしない)")],
    "通信情報ウィンドウ (開いたポートの設定と CTS・DSR・RING・RLSD のランプ) を隠す、または表示します。"
    "ウィンドウメニューのチェックも連動します。",
    "OPEN\nWIN_COM(NOR)\nSLEEP(3)\nWIN_COM(ICO)\nEND", see=[14, 19000])
add("win", 905, "WIN_CASCADE", "子ウィンドウを重ねて並べる",
    [], "メインウィンドウの中の 4 つの画面を重ねて並べます。", "WIN_CASCADE\nEND", see=[906, 19000])
add("win", 906, "WIN_TILE", "子ウィンドウを並べて表示する",
    [], "メインウィンドウの中の 4 つの画面を縦に並べます。", "WIN_TILE\nEND", see=[905, 19000])

FAMILY_PAGES = {
    12000: ("int", "割り込み・スリープ文 (INT_...)",
            "<p>割り込みは、データの受信 (<code>INT_RV(</code>)、回線エラー (<code>INT_COMMERR(</code>)、"
            "ユーザーボタン UB1～UB9 (<code>INT_B1(</code>～<code>INT_B9(</code>)、インターバルタイマー 1～9 "
            "(<code>INT_T1(</code>～<code>INT_T9(</code>) で起こり、登録したラベルの行をサブルーチンとして実行します。</p>"
            "<ul><li>受け付けるのは文と文の間だけで、受信文の実行中や別の割り込み処理中は待たされます "
            "(受信文は受信割り込みの登録を取り消します)。</li>"
            "<li>待っている割り込みは起きた順に処理され、同じものは 1 つにまとめられます。</li>"
            "<li>受け付けると登録は消えます。続けて受けるには処理の中で登録し直し、<code>RET</code> で戻ります。</li>"
            "<li><code>SLEEP(</code> の待ちは割り込みで終わります。</li></ul>"
            "<p>INT で始まるがどの文でもない行 (INTX など) ではこのページが開きます。その行は実行前の検査で"
            "「解析不可能です。」になります。</p>"),
    14000: ("bcc", "ＢＣＣ設定文 (RBCC... / SBCC...)",
            "<p>ＢＣＣ (ブロックチェック文字) は、STX の次からブロックの終わりまでのバイトから計算する 1 バイトです。"
            "送信側は <code>SEND_BCC</code> が送信バッファから、受信側は <code>IF_BCC(</code> が受信バッファから計算します。</p>"
            "<table><tr><th>計算方法</th><th>送信</th><th>受信</th><th>計算</th></tr>"
            "<tr><td>加算 (折り返し)</td><td>SBCC+~</td><td>RBCC+~</td><td>和の下位 8 ビット、ビット 7 が 1 なら 1 の補数</td></tr>"
            "<tr><td>加算</td><td>SBCC+ (既定)</td><td>RBCC+ (既定)</td><td>和の下位 8 ビット</td></tr>"
            "<tr><td>排他的論理和 (折り返し)</td><td>SBCC^~</td><td>RBCC^~</td><td>XOR、ビット 7 が 1 なら 1 の補数</td></tr>"
            "<tr><td>排他的論理和</td><td>SBCC^</td><td>RBCC^</td><td>XOR</td></tr></table>"
            "<p>形式 1 (<code>SBCC1</code>・<code>RBCC1</code>、既定) はブロックが ETX か ETB で終わることを求め、"
            "形式 2 は求めません。どの文も引数を取らず、後ろに何か書くと文法エラーです "
            "(<code>RBCC+ ~</code> のような空白入りも)。</p>"
            "<p>BCC で始まるがどの文でもない行ではこのページが開きます。</p>"),
    16000: ("rece", "受信文 (RECE...)",
            "<p>受信文はポートからバイトを集め、終わりの条件が満たされるまでシーケンスを止めます。"
            "条件は時間 (<code>RECET(</code>)、バイト列 (<code>RECEX(</code>)、文字列 (<code>RECES(</code>)、"
            "バイト数 (<code>RECEZ(</code>)、制御文字 1 つ (<code>RECE_STX</code> など)、制御文字の組 "
            "(<code>RECE_CTRL(</code>) の 6 種類で、それぞれに受信データをファイルにも追記する F 付きの形があります。</p>"
            "<ul><li>届いたバイトは受信バッファ (100 万バイト) に追加され、<code>RBUFF_CLR(1)</code> まで残ります。"
            "条件判断と <code>SENDR(</code> は 1 から数えた位置で参照します。</li>"
            "<li>時間以外の受信は <code>TIME_OUT(</code> の秒数で打ち切られ、「【受信タイムアウト】」の行の後、"
            "次の行へ進みます。<code>IF_RECEZ(</code> で受け取ったバイト数を調べてください。</li>"
            "<li>パターン・制御文字の受信は 1 バイトずつ読み、終わりのバイトの後ろはポートに残します。</li>"
            "<li>受信中は受信割り込みの登録が取り消されます。</li></ul>"
            "<p>RECE で始まるがどの文でもない行 (RECEQ など) ではこのページが開きます。</p>"),
    17000: ("send", "送信文 (SEND...)",
            "<p>送信文はポートにバイトを書き、ポートが全部受け取ってから次の行へ進みます。送ったバイトは送信画面に"
            "16進で表示され、送信バッファ (100 万バイト) に追加されます。送信バッファは <code>SEND_BCC</code> と "
            "<code>SBUFF_FILE(</code> が使い、<code>SBUFF_CLR(1)</code> で空になります。</p>"
            "<p>文字列 (<code>SENDS(</code>)、16進データ (<code>SENDX(</code>)、ファイルの一部 (<code>SENDF(</code>)、"
            "受信バッファの一部 (<code>SENDR(</code>)、制御文字 (<code>SEND_STX</code> など)、ＢＣＣ (<code>SEND_BCC</code>) を送れます。</p>"
            "<p>送信バッファに入りきらないときは「送信バッファがいっぱいです。（送信バッファオーバーフローエラー）」で実行が止まります。"
            "書き込みに失敗すると「【ポートＷＲＩＴＥエラー[%d]】【送信中止】」をログと送信画面に書き、次の行へ進みます。</p>"
            "<p>SEND で始まるがどの文でもない行 (SENDZ など) ではこのページが開きます。</p>"),
    18000: ("if", "条件判断文 (IF_...)",
            "<p>条件判断文は 1 つの条件を調べ、成り立てば最初のラベル (A)、成り立たなければ 2 番目のラベル (B) へ飛びます。"
            "そのまま次の行へ進むことはなく、次の行へ進みたい側には空のラベル \"\" を書きます。A と B が同じ行になる書き方は"
            "「ジャンプ先が同一です。」になります。</p>"
            "<p>調べられるもの: 受信バッファの内容 (<code>IF_RECES(</code>・<code>IF_RECEX(</code>・<code>IF_STX(</code> など)、"
            "受信バイト数 (<code>IF_RECEZ(</code>・<code>IF_RECEBZ(</code>)、ＢＣＣ (<code>IF_BCC(</code>)、制御線 "
            "(<code>IF_CTS(</code> など)、ファイル (<code>IF_FILE(</code> など)、メッセージボックスの答え (<code>IF_MBOX(</code>)、"
            "エラー状態 (<code>IF_ERR(</code>・<code>IF_COMMERR(</code>、この 2 つは正常のとき A)、繰り返しの回数 (<code>IF_LOOP(</code>)。</p>"
            "<p>IF で始まるがどの文でもない行ではこのページが開きます。</p>"),
    19000: ("win", "ウィンドウ文 (WIN_...)",
            "<p>シーケンスの実行中に Pelnor 自身の画面を操作します。<code>WIN_LOG(</code>・<code>WIN_SND(</code>・"
            "<code>WIN_RCV(</code> は DSP / NON で各データ画面への出力を切り替え、CLS で内容を消します。"
            "<code>WIN_SEQ(</code> の DSP / NON は実行中の行の表示を切り替えます。ICO / NOR / MAX は最小化・通常・最大化です。"
            "どの切り替えも次の実行開始で元に戻ります。語は引用符なしで書きます (<code>WIN_RCV(\"MAX\")</code> は文法エラー)。</p>"
            "<p>WIN で始まるがどの文でもない行ではこのページが開きます。</p>"),
}
