"""The help pages of the tools around a run: the tap, and the captures and
sequences made from a recording. Read by make_help_pages.py, which writes them
in the place they have among the other pages."""

TOOL_PAGES = {
    "tap.html": ("タップ (試験するプログラムと装置の間に入る)", """
<p><code>pelnor --tap A B</code> は、試験するプログラム (A) と装置 (B) の間に入り、両方向のバイトを届いたその場で
反対側へ書きます (待ちを加えません)。やりとりはすべて<a href="journal.html">セッション記録</a>に残り、
あとで装置の代わりに再生できます。わざと回線を乱すこともできます。</p>
<pre>pelnor --tap pty:/tmp/ttyAPP /dev/ttyUSB0 --record dev.journal
pelnor --tap pty:/tmp/ttyAPP replay:dev.journal
pelnor --tap pty:/tmp/ttyAPP /dev/ttyUSB0 --fault 'a&gt;b:drop%2' --fault 'b&gt;a:delay:20+10' --seed 7</pre>
<ul>
<li>A はふつう <code>pty:PATH</code> で、プログラムは PATH をシリアルポートとして開きます。B は装置の側で、
<code>--port</code> と同じ装置 (tty、<code>usb:</code>、<code>tcp://</code>、<code>rfc2217://</code>、<code>pty:</code>、<code>replay:</code>) です。</li>
<li>A が <code>pty:</code> のときは、プログラムが選んだ速度・ストップビット・CTS フロー制御を変わるたびに B に設定します。
疑似端末にはパリティ・データ長・DTR/RTS がないので、B はいつも 8 ビット・パリティなしで、DTR と RTS は ON のままです
(最初に一度ログと記録に書きます)。XON/XOFF はデータとしてそのまま通し、両端のドライバがそれぞれ働きます。
設定を持たない B (<code>tcp://</code>・<code>replay:</code> など) は一度だけそう書きます。</li>
<li>両側に制御線があるときは、一方の CTS をもう一方の RTS に、DSR を DTR につなぎます (ヌルモデムと同じ)。
B の CTS・DSR・RI・DCD の変化はログと記録 (<code>COM2 LINES</code>) に書きます。</li>
<li><code>--limit</code> の時間で終わり (終了コード 0)、SIGINT・SIGTERM・SIGHUP でも終わります (0、ふつうの終わり方で、すべて書き終えます)。
どちらかの側が切れたり壊れたりすると終了コード 4 で終わり、どちらの側か (A/B) と理由を標準エラーに書きます。
どの場合も <code>pty:</code> のリンクは消えます。</li>
<li>標準出力には、送信データ画面として A から B へのバイト (<code>SND </code>)、受信データ画面として B から A へのバイト
(<code>RCV </code>)、ログ (<code>LOG </code>) を書きます。<code>--record</code>・<code>--save</code>・<code>--junit</code>・<code>--timeline</code>・<code>--export</code>
は <code>--run</code> と同じです。タイムラインでは送信の行が A→B、受信の行が B→A になり、入れた障害は印になります。</li>
<li><code>pelnor --tap pty:PATH replay:記録ファイル</code> は、記録の COM2 のセッションを装置として再生します
(送られたバイトを比べてから、記録の待ち時間を守って返します)。記録に COM2 のセッションがないときは
「【リプレイ】ジャーナル FILE に COM2 のセッションがありません」と書いて終了コード 4 で終わります。</li>
</ul>
<h2>画面から使う</h2>
<p>「ｵﾌﾟｼｮﾝ」メニューの「タップ...」で、A・B・記録ファイル・障害 (1 行に 1 つ)・乱数の種を入れて「開始」を押すと、
同じタップが始まります。A から B へのバイトは送信データ画面に、B から A へのバイトは受信データ画面に、起きたことはログ画面に
届いたときに書き、タイムラインにもその場で描きます。もう一度「タップ...」を選ぶと止めます (チェックが付いている間が動いている間です)。
障害の書き方が違うときは、何行目のどこが違うかを示し、ダイアログは開いたままです。入れた値は設定ファイルの「タップ」セクションに残ります。</p>
<h2>障害を入れる (--fault)</h2>
<p><code>--fault 方向:種類[@N|%P][:値]</code> を何度でも書けます。方向は <code>a&gt;b</code> (プログラムから装置へ) か
<code>b&gt;a</code>。<code>@N</code> はその方向の N バイト目 (1 から)、<code>%P</code> は各バイトを P パーセントの確率で選びます。</p>
<table><tr><th>種類</th><th>すること</th></tr>
<tr><td><code>drop</code></td><td>選んだバイトを捨てる (<code>@N</code> か <code>%P</code> が必要)</td></tr>
<tr><td><code>dup</code></td><td>選んだバイトを 2 回送る (同じ)</td></tr>
<tr><td><code>flip[:BIT]</code></td><td>選んだバイトの 1 ビットを反転する (同じ)。BIT (0～7) がなければ乱数で選ぶ</td></tr>
<tr><td><code>delay:MS[+JITTER]</code></td><td>バイトを MS ミリ秒 (と 0～JITTER ミリ秒の乱数) 遅らせる。選ばなければすべてのバイト</td></tr>
<tr><td><code>split</code></td><td>読んだバイトを 1 バイトずつ別々に書く。<code>@N</code> なら N バイト目を含む読み取りだけ</td></tr>
<tr><td><code>break[:MS]</code></td><td>選んだバイトの前にブレークを送る (既定 250 ms、<code>@N</code> か <code>%P</code> が必要)。ブレークを送れない側 (疑似端末) は一度だけそう書く</td></tr>
<tr><td><code>hold:MS</code></td><td>選んだバイトを MS ミリ秒止める (<code>@N</code> か <code>%P</code> が必要)。あとのバイトもそのあとに続く</td></tr>
</table>
<p>バイトが追い越すことはありません。遅らせたバイトのあとのバイトは、そのあとに届きます。
入れた障害は 1 つずつ、そのバイトが向かう側のポートの <code>NOTE fault: a&gt;b drop byte 5 (41)</code> として記録に書きます。
乱数は <code>--seed N</code> から引くので、同じ種と同じバイトなら、バイトがどう区切られて届いても同じ障害になります。
種を書かなければ時刻から選び、記録の <code>NOTE faults seed N</code> に残します。書き方が違うと、違う部分を示して終了コード 2 で終わります
(例: <code>option --fault 'a&gt;b:drop': drop needs @N or %P: which bytes</code>)。</p>
"""),
    "captures.html": ("キャプチャと装置の代わり (--export・--make-sequence・Wireshark)", """
<p>記録した<a href="journal.html">セッション記録</a>は、ほかの道具で開けるファイルに書けます。また、記録した装置の答えから、
その装置の代わりをするシーケンスを作れます。</p>
<h2>--export: Wireshark とロジックアナライザのファイル</h2>
<pre>pelnor --export test.journal test.pcapng
pelnor --export test.journal test.vcd
pelnor --run test.seq --port 1=/dev/ttyUSB0 --export test.pcapng</pre>
<p>形式は出力ファイルの拡張子で選びます。ほかの拡張子は使い方のエラー (終了コード 2) で、使える拡張子を書きます。
記録ファイルは 1 行ずつ読むので、大きな記録でもメモリは増えません。読めない行があると、ファイル名と行番号を書いて
終了コード 2 で終わり、出力ファイルは作りません (前からあるファイルはそのまま)。一時ファイルに書いてから名前を変えます。</p>
<table><tr><th>拡張子</th><th>中身</th></tr>
<tr><td><code>.pcapng</code></td><td>Wireshark で開くファイル。リンク種別 250 (RTAC serial) で、Wireshark は <code>rtacser</code> として表示します。
TX・RX が 1 つずつのパケットで、先頭 12 バイトに時刻 (UTC の秒とマイクロ秒)、種類 (0x01 TX、0x02 RX、0x00 線の変化、
0x07 フレーミングエラー、0x08 パリティエラー、0x09 ブレーク、0x0A オーバーラン)、その時の制御線 (CTS・DCD・DSR・RTS・DTR・RING) が入ります。
<code>LINES</code> は線の変化のパケット、<code>ERROR</code> はその種類のパケットです。ポートごとに別のインタフェース
(名前は <code>COM1</code>・<code>COM2</code>、説明は装置) で、向き (送信・受信) もパケットに付きます。
<code>NOTE</code> (送ったシーケンス行など) は次のパケットのコメントになります</td></tr>
<tr><td><code>.pcap</code></td><td>同じパケットの古い形式のファイル (インタフェースの区別・向き・コメントはありません)</td></tr>
<tr><td><code>.vcd</code></td><td>PulseView・GTKWave などで見る信号のファイル (ナノ秒単位)。ポートごとに 1 ビットの線 TX・RX・DTR・RTS・CTS・DSR・RI・DCD。
TX・RX には OPEN の速度とフレーム (データ長・パリティ・ストップビット) で組み立てたビットを置きます。
1 つのイベントのバイトはその時刻から続けて送り、前の文字が終わる前の時刻のバイトは、前の文字の後に続けます。
記録にまだ出てこない線は <code>x</code> (不定) です。疑似端末の記録のように速度より速くバイトが来た記録では、
文字が後ろへずれていきます</td></tr>
</table>
<pre>tshark -r test.pcapng -T fields -e frame.interface_name -e rtacser.eventtype -e data
sigrok-cli -I vcd -i test.vcd -P uart:rx=TX:baudrate=9600 -A uart=rx-data</pre>
<h2>Wireshark で実行中に見る</h2>
<p><code>pelnor-extcap</code> は Wireshark の extcap フォルダ (Debian では <code>/usr/lib/x86_64-linux-gnu/wireshark/extcap</code>) に
入ります。Wireshark のインタフェース一覧と <code>tshark -D</code> に次のキャプチャ元が出ます。</p>
<table><tr><th>インタフェース</th><th>中身</th></tr>
<tr><td><code>pelnor-tap</code></td><td><code>pelnor --tap A B</code>: 試験するプログラムと装置の間。A と B はインタフェースのオプションで指定</td></tr>
<tr><td><code>pelnor-run</code></td><td><code>pelnor --run</code>: シーケンスファイルと COM1 の装置を指定して実行</td></tr>
<tr><td><code>pelnor-journal</code></td><td>記録したセッション記録のファイル</td></tr>
</table>
<p>実行中のものは、一時フォルダに記録を書かせ、1 行書かれるたびにパケットにして Wireshark に渡します。キャプチャを止めると実行も止め、
一時フォルダを消します。キャプチャフィルタは使えません (指定するとエラー)。</p>
<pre>tshark -i pelnor-tap -o extcap.pelnor_tap.sidea:pty:/tmp/ttyV0 -o extcap.pelnor_tap.sideb:/dev/ttyUSB0</pre>
<h2>--make-sequence: 記録した装置の代わりをするシーケンス</h2>
<pre>pelnor --make-sequence device.journal device.seq
pelnor --check device.seq
pelnor --run device.seq --port 1=pty:/tmp/ttyV0</pre>
<p>記録の装置側 (<code>--tap</code> の記録では COM2、1 ポートの実行の記録では相手) が受けたバイトを「要求」、
返したバイトを「応答」として、<code>PORT(1)</code> で装置の代わりをするシーケンスを書きます (CP932・CR LF、画面で保存するのと同じ)。
要求が来るのを待ち、記録の応答を返し、また待ちます。要求はどの順に来てもかまいません。</p>
<h3>要求の区切り方</h3>
<ul>
<li>要求は、装置が答える前の間 (ま) で終わります。送られたバイトは、応答が来るまで 1 つの要求です。</li>
<li>応答がないまま 20 ms (遅い速度では 10 文字分) より長く間があくと、次のバイトから別の要求になります。その要求には応答しません。</li>
<li>応答は次の要求までに装置が返したバイトです。2 ms より長い間で分かれていれば、別々に送ります。</li>
<li>同じ要求が何度来ても 1 つにまとめます。応答が違った回があると、最初の応答を返し、そのことを注釈に書きます。</li>
</ul>
<h3>作られるシーケンス</h3>
<ul>
<li><code>:WAIT</code> から受信バッファを空にし、<code>RECEZ(1)</code> で 1 バイトずつ受けます。バッファの長さがどれかの要求の長さになると、
<code>:LEN_長さ</code> でその長さの要求と <code>IF_RECEX(</code> で比べ、合えばその要求のラベルへ飛びます。</li>
<li>要求ごとのラベルは <code>REQ番号_中身</code> (例: <code>REQ2_STX_RD_ETX</code>) で、その上に要求の文字と 16 進、記録の何行目に最初に出て何回来たかの注釈があります。</li>
<li>応答は <code>SENDX(</code> で送ります。その前に記録の間 (注釈 <code>* 記録の間 12.5 ms</code>) だけ待ちます: 1 秒以上は <code>SLEEP(</code> で秒単位に、
残りのミリ秒は高速実行をやめて空の <code>LOOP(</code>～<code>LOOP_END</code> で (高速実行でないと 1 ミリ秒に 1 文なので、1 回りが 1 ミリ秒)。
3 ミリ秒以下の間は待ちません。</li>
<li>いちばん長い要求より長くなってもどれにも合わないと、「記録にない要求です」とログに書き、受けたバイトを捨てて次の要求を待ちます。</li>
</ul>
<h3>直し方</h3>
<ul>
<li>応答を変えるには、その要求のラベルの下の <code>SENDX(</code> を書き換えます。待ち時間を足すには、その前に <code>SLEEP(</code> を入れます。</li>
<li>要求を足すには、<code>:LEN_長さ</code> の並びに <code>IF_RECEX(1, "16進", "ラベル", "")</code> を足し (その長さがなければ
<code>IF_RECEBZ(長さ, "LEN_長さ", "")</code> と <code>:LEN_長さ</code> の組も足す)、ラベルの下に応答と <code>GOTO("WAIT")</code> を書きます。</li>
<li>ある要求が別の要求の頭と同じバイトで始まると、短いほうが先に合います。長いほうを使うときは、短いほうの行を消します。</li>
</ul>
"""),
}
