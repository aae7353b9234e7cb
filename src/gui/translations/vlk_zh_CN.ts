<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>StringTable</name>
    <message>
        <source>关于Velk Audio Converter(&amp;A)</source>
        <translation>关于Velk Audio Converter(&amp;A)</translation>
    </message>
    <message>
        <source>关于</source>
        <translation>关于</translation>
    </message>
    <message>
        <source>添加文件</source>
        <translation>添加文件</translation>
    </message>
    <message>
        <source>移除文件</source>
        <translation>移除文件</translation>
    </message>
    <message>
        <source>清空列表</source>
        <translation>清空列表</translation>
    </message>
</context>
<context>
    <name>vlk::CAboutDlg</name>
    <message>
        <source>关于 Velk Audio Converter</source>
        <translation>关于 Velk Audio Converter</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>确定</translation>
    </message>
    <message>
        <source>把一整个列表的音频文件转换为同一种格式。编解码器插件从这个文件夹载入：%1</source>
        <translation>把一整个列表的音频文件转换为同一种格式。编解码器插件从这个文件夹载入：%1</translation>
    </message>
    <message>
        <source>VLK 是自由软件，按 GNU 通用公共许可证第 3 版或（由你选择）任何更新的版本发布（GPL-3.0-or-later），不提供任何担保。它使用下面这些库：</source>
        <translation>VLK 是自由软件，按 GNU 通用公共许可证第 3 版或（由你选择）任何更新的版本发布（GPL-3.0-or-later），不提供任何担保。它使用下面这些库：</translation>
    </message>
    <message>
        <source>使用的库和它们的许可证</source>
        <translation>使用的库和它们的许可证</translation>
    </message>
    <message>
        <source>Velk Audio Converter (VLK) 版本 %1</source>
        <translation>Velk Audio Converter (VLK) 版本 %1</translation>
    </message>
</context>
<context>
    <name>vlk::CConversionProgressDlg</name>
    <message>
        <source>转换进度</source>
        <translation>转换进度</translation>
    </message>
    <message>
        <source>跳过</source>
        <translation>跳过</translation>
    </message>
    <message>
        <source>空闲</source>
        <translation>空闲</translation>
    </message>
    <message>
        <source>开始发动...       </source>
        <translation>开始发动...       </translation>
    </message>
    <message>
        <source>文件 %1 / %2</source>
        <translation>文件 %1 / %2</translation>
    </message>
    <message>
        <source>已用 %1</source>
        <translation>已用 %1</translation>
    </message>
    <message>
        <source>，剩余约 %1</source>
        <translation>，剩余约 %1</translation>
    </message>
    <message>
        <source>停止(&amp;T)</source>
        <translation>停止(&amp;T)</translation>
    </message>
    <message>
        <source>正在转换...</source>
        <translation>正在转换...</translation>
    </message>
    <message>
        <source>停止转换吗？正在转换的 %1 个文件会被放弃；已经转换好的文件保留。</source>
        <translation>停止转换吗？正在转换的 %1 个文件会被放弃；已经转换好的文件保留。</translation>
    </message>
</context>
<context>
    <name>vlk::CConverterDlg</name>
    <message>
        <source>保存设置</source>
        <translation>保存设置</translation>
    </message>
    <message>
        <source>设置没有保存到 %1：
%2</source>
        <translation>设置没有保存到 %1：
%2</translation>
    </message>
    <message>
        <source>转换为</source>
        <translation>转换为</translation>
    </message>
    <message>
        <source>恢复默认</source>
        <translation>恢复默认</translation>
    </message>
    <message>
        <source>转换</source>
        <translation>转换</translation>
    </message>
    <message>
        <source>文件(&amp;F)</source>
        <translation>文件(&amp;F)</translation>
    </message>
    <message>
        <source>移除文件</source>
        <translation>移除文件</translation>
    </message>
    <message>
        <source>退出(&amp;X)</source>
        <translation>退出(&amp;X)</translation>
    </message>
    <message>
        <source>音乐文件 (*.wav,*.mp2,*.mp3,*.ogg,*.ape,*.vqf)|*.wav;*.mp2;*.mp3;*.ogg;*.ape;*.vqf|PCM 波形文件 (*.wav)|*.wav|Mp2 文件 (*.mp2)|*.mp2|Mp3 文件 (*.mp3)|*.mp3|OggVorbis 文件 (*.ogg)|*.ogg|MonkeysAudio 文件 (*.ape)|*.ape|TwinVQ 文件 (*.vqf)|*.vqf|所有文件 (*.*)|*.*||           </source>
        <translation>音乐文件 (*.wav,*.mp2,*.mp3,*.ogg,*.ape,*.vqf)|*.wav;*.mp2;*.mp3;*.ogg;*.ape;*.vqf|PCM 波形文件 (*.wav)|*.wav|Mp2 文件 (*.mp2)|*.mp2|Mp3 文件 (*.mp3)|*.mp3|OggVorbis 文件 (*.ogg)|*.ogg|MonkeysAudio 文件 (*.ape)|*.ape|TwinVQ 文件 (*.vqf)|*.vqf|所有文件 (*.*)|*.*||           </translation>
    </message>
    <message>
        <source>其他音频文件</source>
        <translation>其他音频文件</translation>
    </message>
    <message>
        <source>无法读取，已跳过: %1</source>
        <translation>无法读取，已跳过: %1</translation>
    </message>
    <message>
        <source>加载文件       </source>
        <translation>加载文件       </translation>
    </message>
    <message>
        <source>转换进度</source>
        <translation>转换进度</translation>
    </message>
    <message>
        <source>队伍中无任务...    </source>
        <translation>队伍中无任务...    </translation>
    </message>
    <message>
        <source>%1: 发生错误: %2</source>
        <translation>%1: 发生错误: %2</translation>
    </message>
    <message>
        <source>%1: 输出到 %2</source>
        <translation>%1: 输出到 %2</translation>
    </message>
    <message>
        <source>打开所在文件夹</source>
        <translation>打开所在文件夹</translation>
    </message>
    <message>
        <source>复制路径</source>
        <translation>复制路径</translation>
    </message>
    <message>
        <source>全选</source>
        <translation>全选</translation>
    </message>
    <message>
        <source>把所有设置（包括输出文件夹）恢复为默认值吗？</source>
        <translation>把所有设置（包括输出文件夹）恢复为默认值吗？</translation>
    </message>
    <message>
        <source>类型调整(&amp;T)</source>
        <translation>类型调整(&amp;T)</translation>
    </message>
    <message>
        <source>恢复默认(&amp;D)</source>
        <translation>恢复默认(&amp;D)</translation>
    </message>
    <message>
        <source>转换(&amp;V)</source>
        <translation>转换(&amp;V)</translation>
    </message>
    <message>
        <source>转换后删除源文件</source>
        <translation>转换后删除源文件</translation>
    </message>
    <message>
        <source>状态</source>
        <translation>状态</translation>
    </message>
    <message>
        <source>文件列表</source>
        <translation>文件列表</translation>
    </message>
    <message>
        <source>关于 Velk Audio Converter</source>
        <translation>关于 Velk Audio Converter</translation>
    </message>
    <message>
        <source>添加文件(&amp;A)...</source>
        <translation>添加文件(&amp;A)...</translation>
    </message>
    <message>
        <source>添加文件夹(&amp;D)...</source>
        <translation>添加文件夹(&amp;D)...</translation>
    </message>
    <message>
        <source>移除文件(&amp;R)</source>
        <translation>移除文件(&amp;R)</translation>
    </message>
    <message>
        <source>清空列表(&amp;C)</source>
        <translation>清空列表(&amp;C)</translation>
    </message>
    <message>
        <source>设置(&amp;S)</source>
        <translation>设置(&amp;S)</translation>
    </message>
    <message>
        <source>常规设置(&amp;G)...</source>
        <translation>常规设置(&amp;G)...</translation>
    </message>
    <message>
        <source>帮助(&amp;H)</source>
        <translation>帮助(&amp;H)</translation>
    </message>
    <message>
        <source>关于(&amp;A)</source>
        <translation>关于(&amp;A)</translation>
    </message>
    <message>
        <source>添加文件夹</source>
        <translation>添加文件夹</translation>
    </message>
    <message>
        <source>删除源文件</source>
        <translation>删除源文件</translation>
    </message>
    <message>
        <source>转换成功后将删除源文件（在常规设置里可以改为保留）。继续吗？</source>
        <translation>转换成功后将删除源文件（在常规设置里可以改为保留）。继续吗？</translation>
    </message>
    <message>
        <source>以后不再询问(&amp;N)</source>
        <translation>以后不再询问(&amp;N)</translation>
    </message>
    <message>
        <source>列表中有 %1 个文件已经转换过。</source>
        <translation>列表中有 %1 个文件已经转换过。</translation>
    </message>
    <message>
        <source>移除已转换的文件(&amp;R)</source>
        <translation>移除已转换的文件(&amp;R)</translation>
    </message>
    <message>
        <source>全部再转换一次(&amp;A)</source>
        <translation>全部再转换一次(&amp;A)</translation>
    </message>
    <message>
        <source>转换完成</source>
        <translation>转换完成</translation>
    </message>
    <message>
        <source>所有文件已是最新</source>
        <translation>所有文件已是最新</translation>
    </message>
    <message>
        <source>将输出到 %1</source>
        <translation>将输出到 %1</translation>
    </message>
    <message>
        <source>正在查找文件…</source>
        <translation>正在查找文件…</translation>
    </message>
    <message>
        <source>正在读取文件信息: %1 / %2</source>
        <translation>正在读取文件信息: %1 / %2</translation>
    </message>
    <message>
        <source>列表中有 %1 个文件</source>
        <translation>列表中有 %1 个文件</translation>
    </message>
</context>
<context>
    <name>vlk::CEngineApeMonkeyDlg</name>
    <message>
        <source>Ape 类型</source>
        <translation>Ape 类型</translation>
    </message>
    <message>
        <source>压缩</source>
        <translation>压缩</translation>
    </message>
    <message>
        <source>快</source>
        <translation>快</translation>
    </message>
    <message>
        <source>正常</source>
        <translation>正常</translation>
    </message>
    <message>
        <source>高</source>
        <translation>高</translation>
    </message>
    <message>
        <source>非常高</source>
        <translation>非常高</translation>
    </message>
    <message>
        <source>疯狂</source>
        <translation>疯狂</translation>
    </message>
    <message>
        <source>通道</source>
        <translation>通道</translation>
    </message>
    <message>
        <source>单声道</source>
        <translation>单声道</translation>
    </message>
    <message>
        <source>立体声</source>
        <translation>立体声</translation>
    </message>
    <message>
        <source>8 比特/采样</source>
        <translation>8 比特/采样</translation>
    </message>
    <message>
        <source>16 比特/采样</source>
        <translation>16 比特/采样</translation>
    </message>
    <message>
        <source>位深度</source>
        <translation>位深度</translation>
    </message>
    <message>
        <source>与源文件相同</source>
        <translation>与源文件相同</translation>
    </message>
</context>
<context>
    <name>vlk::CEngineMp3BladeDlg</name>
    <message>
        <source>Mp3 Blade 类型</source>
        <translation>Mp3 Blade 类型</translation>
    </message>
    <message>
        <source>频率 (Hz)</source>
        <translation>频率 (Hz)</translation>
    </message>
    <message>
        <source>比特率 (Kbps)</source>
        <translation>比特率 (Kbps)</translation>
    </message>
    <message>
        <source>通道</source>
        <translation>通道</translation>
    </message>
    <message>
        <source>单声道</source>
        <translation>单声道</translation>
    </message>
    <message>
        <source>立体声</source>
        <translation>立体声</translation>
    </message>
    <message>
        <source>双声道</source>
        <translation>双声道</translation>
    </message>
    <message>
        <source>可用</source>
        <translation>可用</translation>
    </message>
    <message>
        <source>指定位率</source>
        <translation>指定位率</translation>
    </message>
    <message>
        <source>原始位率</source>
        <translation>原始位率</translation>
    </message>
    <message>
        <source>版权位率</source>
        <translation>版权位率</translation>
    </message>
    <message>
        <source>CRC 位率</source>
        <translation>CRC 位率</translation>
    </message>
</context>
<context>
    <name>vlk::CEngineMp3GoGoDlg</name>
    <message>
        <source>Mp3 GoGo 类型</source>
        <translation>Mp3 GoGo 类型</translation>
    </message>
    <message>
        <source>比特率(Kbps)</source>
        <translation>比特率(Kbps)</translation>
    </message>
    <message>
        <source>最小</source>
        <translation>最小</translation>
    </message>
    <message>
        <source>最大</source>
        <translation>最大</translation>
    </message>
    <message>
        <source>指定单位</source>
        <translation>指定单位</translation>
    </message>
    <message>
        <source>通道</source>
        <translation>通道</translation>
    </message>
    <message>
        <source>单声道</source>
        <translation>单声道</translation>
    </message>
    <message>
        <source>立体声</source>
        <translation>立体声</translation>
    </message>
    <message>
        <source>可用</source>
        <translation>可用</translation>
    </message>
    <message>
        <source>Lame 标签</source>
        <translation>Lame 标签</translation>
    </message>
    <message>
        <source>VBR 标签</source>
        <translation>VBR 标签</translation>
    </message>
    <message>
        <source>心理声音</source>
        <translation>心理声音</translation>
    </message>
    <message>
        <source>低过滤</source>
        <translation>低过滤</translation>
    </message>
    <message>
        <source>频率 (Hz)</source>
        <translation>频率 (Hz)</translation>
    </message>
    <message>
        <source>来自源文件</source>
        <translation>来自源文件</translation>
    </message>
    <message>
        <source>重新采样</source>
        <translation>重新采样</translation>
    </message>
    <message>
        <source>质量</source>
        <translation>质量</translation>
    </message>
    <message>
        <source>强调</source>
        <translation>强调</translation>
    </message>
    <message>
        <source>无</source>
        <translation>无</translation>
    </message>
    <message>
        <source>联合立体声</source>
        <translation>联合立体声</translation>
    </message>
</context>
<context>
    <name>vlk::CEngineMp3LameDlg</name>
    <message>
        <source>Mp3 Lame 类型</source>
        <translation>Mp3 Lame 类型</translation>
    </message>
    <message>
        <source>比特率(Kbps)</source>
        <translation>比特率(Kbps)</translation>
    </message>
    <message>
        <source>最小</source>
        <translation>最小</translation>
    </message>
    <message>
        <source>最大</source>
        <translation>最大</translation>
    </message>
    <message>
        <source>质量</source>
        <translation>质量</translation>
    </message>
    <message>
        <source>方式</source>
        <translation>方式</translation>
    </message>
    <message>
        <source>无</source>
        <translation>无</translation>
    </message>
    <message>
        <source>默认</source>
        <translation>默认</translation>
    </message>
    <message>
        <source>原版</source>
        <translation>原版</translation>
    </message>
    <message>
        <source>新建</source>
        <translation>新建</translation>
    </message>
    <message>
        <source>Xing VBR 标题</source>
        <translation>Xing VBR 标题</translation>
    </message>
    <message>
        <source>位率储存</source>
        <translation>位率储存</translation>
    </message>
    <message>
        <source>通道</source>
        <translation>通道</translation>
    </message>
    <message>
        <source>单声道</source>
        <translation>单声道</translation>
    </message>
    <message>
        <source>立体声</source>
        <translation>立体声</translation>
    </message>
    <message>
        <source>可用</source>
        <translation>可用</translation>
    </message>
    <message>
        <source>指定位率</source>
        <translation>指定位率</translation>
    </message>
    <message>
        <source>原始位率</source>
        <translation>原始位率</translation>
    </message>
    <message>
        <source>版权位率</source>
        <translation>版权位率</translation>
    </message>
    <message>
        <source>CRC 位率</source>
        <translation>CRC 位率</translation>
    </message>
    <message>
        <source>频率 (Hz)</source>
        <translation>频率 (Hz)</translation>
    </message>
    <message>
        <source>来自源文件</source>
        <translation>来自源文件</translation>
    </message>
    <message>
        <source>重新采样</source>
        <translation>重新采样</translation>
    </message>
    <message>
        <source>预置</source>
        <translation>预置</translation>
    </message>
    <message>
        <source>正常</source>
        <translation>正常</translation>
    </message>
    <message>
        <source>低</source>
        <translation>低</translation>
    </message>
    <message>
        <source>高</source>
        <translation>高</translation>
    </message>
    <message>
        <source>声音</source>
        <translation>声音</translation>
    </message>
    <message>
        <source>电话线</source>
        <translation>电话线</translation>
    </message>
    <message>
        <source>广播</source>
        <translation>广播</translation>
    </message>
    <message>
        <source>录音</source>
        <translation>录音</translation>
    </message>
    <message>
        <source>录音室</source>
        <translation>录音室</translation>
    </message>
    <message>
        <source>联合立体声</source>
        <translation>联合立体声</translation>
    </message>
</context>
<context>
    <name>vlk::CEngineOggVorbisDlg</name>
    <message>
        <source>比特率(Kbps)</source>
        <translation>比特率(Kbps)</translation>
    </message>
    <message>
        <source>质量</source>
        <translation>质量</translation>
    </message>
    <message>
        <source>真实 VBR</source>
        <translation>真实 VBR</translation>
    </message>
    <message>
        <source>频率 (Hz)</source>
        <translation>频率 (Hz)</translation>
    </message>
    <message>
        <source>来自源文件</source>
        <translation>来自源文件</translation>
    </message>
    <message>
        <source>重新采样</source>
        <translation>重新采样</translation>
    </message>
    <message>
        <source>通道</source>
        <translation>通道</translation>
    </message>
    <message>
        <source>单声道</source>
        <translation>单声道</translation>
    </message>
    <message>
        <source>立体声</source>
        <translation>立体声</translation>
    </message>
    <message>
        <source>Ogg 类型</source>
        <translation>Ogg 类型</translation>
    </message>
</context>
<context>
    <name>vlk::CEngineWavPcmDlg</name>
    <message>
        <source>Wave 类型</source>
        <translation>Wave 类型</translation>
    </message>
    <message>
        <source>通道</source>
        <translation>通道</translation>
    </message>
    <message>
        <source>单声道</source>
        <translation>单声道</translation>
    </message>
    <message>
        <source>立体声</source>
        <translation>立体声</translation>
    </message>
    <message>
        <source>8 比特/采样</source>
        <translation>8 比特/采样</translation>
    </message>
    <message>
        <source>16 比特/采样</source>
        <translation>16 比特/采样</translation>
    </message>
    <message>
        <source>位深度</source>
        <translation>位深度</translation>
    </message>
    <message>
        <source>与源文件相同</source>
        <translation>与源文件相同</translation>
    </message>
</context>
<context>
    <name>vlk::CFileListView</name>
    <message>
        <source>正在读取…</source>
        <translation>正在读取…</translation>
    </message>
    <message>
        <source>未知音频文件格式</source>
        <translation>未知音频文件格式</translation>
    </message>
    <message>
        <source>环绕立体声</source>
        <translation>联合立体声</translation>
    </message>
    <message>
        <source>立体声</source>
        <translation>立体声</translation>
    </message>
    <message>
        <source>双声道</source>
        <translation>双声道</translation>
    </message>
    <message>
        <source>单声</source>
        <translation>单声</translation>
    </message>
    <message>
        <source>层</source>
        <translation>层</translation>
    </message>
    <message>
        <source>源文件     </source>
        <translation>源文件     </translation>
    </message>
    <message>
        <source>大小</source>
        <translation>大小</translation>
    </message>
    <message>
        <source>文件信息        </source>
        <translation>文件信息        </translation>
    </message>
    <message>
        <source>状态  </source>
        <translation>状态  </translation>
    </message>
    <message>
        <source>预定的   </source>
        <translation>预定的   </translation>
    </message>
    <message>
        <source>未预定的   </source>
        <translation>未预定的   </translation>
    </message>
    <message>
        <source>完成</source>
        <translation>完成</translation>
    </message>
    <message>
        <source>发生错误     </source>
        <translation>发生错误     </translation>
    </message>
    <message>
        <source>已取消   </source>
        <translation>已取消   </translation>
    </message>
    <message>
        <source>发生错误: %1</source>
        <translation>发生错误: %1</translation>
    </message>
    <message>
        <source>输出到 %1</source>
        <translation>输出到 %1</translation>
    </message>
    <message>
        <source>警告: %1</source>
        <translation>警告: %1</translation>
    </message>
    <message>
        <source>Not A Valid Audio File</source>
        <translation>不是有效的音频文件</translation>
    </message>
    <message>
        <source>No Audio Stream In File</source>
        <translation>文件中没有音频流</translation>
    </message>
    <message>
        <source>Unsupported Audio Codec</source>
        <translation>不支持的音频编码</translation>
    </message>
    <message>
        <source>Decoder Plug-in Missing</source>
        <translation>缺少解码插件</translation>
    </message>
    <message>
        <source>File Doesnot Exist Or In Use</source>
        <translation>文件不存在或正在使用</translation>
    </message>
    <message>
        <source>Wave</source>
        <translation>波形</translation>
    </message>
    <message>
        <source>Stereo</source>
        <translation>立体声</translation>
    </message>
    <message>
        <source>Mono</source>
        <translation>单声道</translation>
    </message>
    <message>
        <source>把音频文件或文件夹拖到这里，或者用“文件”菜单添加。</source>
        <translation>把音频文件或文件夹拖到这里，或者用“文件”菜单添加。</translation>
    </message>
    <message>
        <source>已是最新</source>
        <translation>已是最新</translation>
    </message>
    <message>
        <source>已复制</source>
        <translation>已复制</translation>
    </message>
    <message>
        <source>Not A Valid MonkeysAudio File</source>
        <translation>不是有效的 Monkey&apos;s Audio 文件</translation>
    </message>
    <message>
        <source>Not A Valid OggVorbis File</source>
        <translation>不是有效的 Ogg Vorbis 文件</translation>
    </message>
    <message>
        <source>Not A Valid PCM Wave File</source>
        <translation>不是有效的 PCM 波形文件</translation>
    </message>
    <message>
        <source>Not A Valid TwinVQ File</source>
        <translation>不是有效的 TwinVQ 文件</translation>
    </message>
    <message>
        <source>Not A Valid Wave File</source>
        <translation>不是有效的波形文件</translation>
    </message>
    <message>
        <source>Not a Valid MPEG File</source>
        <translation>不是有效的 MPEG 文件</translation>
    </message>
</context>
<context>
    <name>vlk::CFolderBrowserDlg</name>
    <message>
        <source>选择文件夹</source>
        <translation>选择文件夹</translation>
    </message>
</context>
<context>
    <name>vlk::CGeneralSettingsDlg</name>
    <message>
        <source>常规设置</source>
        <translation>常规设置</translation>
    </message>
    <message>
        <source>输出文件</source>
        <translation>输出文件</translation>
    </message>
    <message>
        <source>源文件的文件夹</source>
        <translation>源文件的文件夹</translation>
    </message>
    <message>
        <source>文件夹</source>
        <translation>文件夹</translation>
    </message>
    <message>
        <source>如果输出文件存在</source>
        <translation>如果输出文件存在</translation>
    </message>
    <message>
        <source>覆盖输出文件</source>
        <translation>覆盖输出文件</translation>
    </message>
    <message>
        <source>重命名输出文件</source>
        <translation>重命名输出文件</translation>
    </message>
    <message>
        <source>跳过输出文件</source>
        <translation>跳过输出文件</translation>
    </message>
    <message>
        <source>完成后</source>
        <translation>完成后</translation>
    </message>
    <message>
        <source>保留源文件</source>
        <translation>保留源文件</translation>
    </message>
    <message>
        <source>删除源文件</source>
        <translation>删除源文件</translation>
    </message>
    <message>
        <source>同时转换的文件数</source>
        <translation>同时转换的文件数</translation>
    </message>
    <message>
        <source>自动</source>
        <translation>自动</translation>
    </message>
    <message>
        <source>回放增益</source>
        <translation>回放增益</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>关闭</translation>
    </message>
    <message>
        <source>单曲</source>
        <translation>单曲</translation>
    </message>
    <message>
        <source>单曲和专辑</source>
        <translation>单曲和专辑</translation>
    </message>
    <message>
        <source>保留标签和封面</source>
        <translation>保留标签和封面</translation>
    </message>
    <message>
        <source>输出文件夹</source>
        <translation>输出文件夹</translation>
    </message>
    <message>
        <source>浏览(&amp;B)</source>
        <translation>浏览(&amp;B)</translation>
    </message>
    <message>
        <source>音乐库</source>
        <translation>音乐库</translation>
    </message>
    <message>
        <source>保留子文件夹</source>
        <translation>保留子文件夹</translation>
    </message>
    <message>
        <source>全部放在一起</source>
        <translation>全部放在一起</translation>
    </message>
    <message>
        <source>按标签命名</source>
        <translation>按标签命名</translation>
    </message>
    <message>
        <source>命名模式</source>
        <translation>命名模式</translation>
    </message>
    <message>
        <source>只转换新的和改动过的文件</source>
        <translation>只转换新的和改动过的文件</translation>
    </message>
    <message>
        <source>已是目标格式的文件直接复制</source>
        <translation>已是目标格式的文件直接复制</translation>
    </message>
    <message>
        <source>歌手</source>
        <translation>歌手</translation>
    </message>
    <message>
        <source>专辑</source>
        <translation>专辑</translation>
    </message>
    <message>
        <source>标题</source>
        <translation>标题</translation>
    </message>
    <message>
        <source>流派</source>
        <translation>流派</translation>
    </message>
    <message>
        <source>命名模式有误: %1</source>
        <translation>命名模式有误: %1</translation>
    </message>
    <message>
        <source>预览: %1</source>
        <translation>预览: %1</translation>
    </message>
    <message>
        <source>输出文件名预览</source>
        <translation>输出文件名预览</translation>
    </message>
</context>
<context>
    <name>vlk::CGenericSettingsDlg</name>
    <message>
        <source>压缩级别 (0 最快, 8 最小)</source>
        <translation>压缩级别 (0 最快, 8 最小)</translation>
    </message>
    <message>
        <source>编码时解码校验每一帧</source>
        <translation>编码时解码校验每一帧</translation>
    </message>
    <message>
        <source>位深度</source>
        <translation>位深度</translation>
    </message>
    <message>
        <source>声道</source>
        <translation>声道</translation>
    </message>
    <message>
        <source>比特率 (kbit/s)</source>
        <translation>比特率 (kbit/s)</translation>
    </message>
    <message>
        <source>比特率模式</source>
        <translation>比特率模式</translation>
    </message>
    <message>
        <source>复杂度 (0 最快, 10 最好)</source>
        <translation>复杂度 (0 最快, 10 最好)</translation>
    </message>
    <message>
        <source>适用于</source>
        <translation>适用于</translation>
    </message>
    <message>
        <source>与源文件相同</source>
        <translation>与源文件相同</translation>
    </message>
    <message>
        <source>单声道</source>
        <translation>单声道</translation>
    </message>
    <message>
        <source>立体声</source>
        <translation>立体声</translation>
    </message>
    <message>
        <source>16 位</source>
        <translation>16 位</translation>
    </message>
    <message>
        <source>24 位</source>
        <translation>24 位</translation>
    </message>
    <message>
        <source>可变比特率 (VBR)</source>
        <translation>可变比特率 (VBR)</translation>
    </message>
    <message>
        <source>受限可变比特率</source>
        <translation>受限可变比特率</translation>
    </message>
    <message>
        <source>固定比特率 (CBR)</source>
        <translation>固定比特率 (CBR)</translation>
    </message>
    <message>
        <source>音乐和声音</source>
        <translation>音乐和声音</translation>
    </message>
    <message>
        <source>语音</source>
        <translation>语音</translation>
    </message>
</context>
<context>
    <name>vlk::CLogoSlot</name>
    <message>
        <source>关于</source>
        <translation>关于</translation>
    </message>
</context>
<context>
    <name>vlk::CRunSummaryDlg</name>
    <message>
        <source>转换结果</source>
        <translation>转换结果</translation>
    </message>
    <message>
        <source>源文件</source>
        <translation>源文件</translation>
    </message>
    <message>
        <source>状态</source>
        <translation>状态</translation>
    </message>
    <message>
        <source>输出文件或原因</source>
        <translation>输出文件或原因</translation>
    </message>
    <message>
        <source>打开输出文件夹</source>
        <translation>打开输出文件夹</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>关闭</translation>
    </message>
    <message>
        <source>完成 %1，发生错误 %2，已取消 %3</source>
        <translation>完成 %1，发生错误 %2，已取消 %3</translation>
    </message>
    <message>
        <source>没有能打开文件夹的程序。输出文件夹是：
%1</source>
        <translation>没有能打开文件夹的程序。输出文件夹是：
%1</translation>
    </message>
    <message>
        <source>，删除源文件 %1</source>
        <translation>，删除源文件 %1</translation>
    </message>
    <message>
        <source>; 源文件已删除</source>
        <translation>; 源文件已删除</translation>
    </message>
    <message>
        <source>，已是最新 %1，已复制 %2</source>
        <translation>，已是最新 %1，已复制 %2</translation>
    </message>
</context>
<context>
    <name>vlk::CSettingsDlgBase</name>
    <message>
        <source>保存(&amp;S)</source>
        <translation>保存(&amp;S)</translation>
    </message>
    <message>
        <source>取消(&amp;C)</source>
        <translation>取消(&amp;C)</translation>
    </message>
</context>
<context>
    <name>vlk::FailReason</name>
    <message>
        <source>source unreadable</source>
        <translation>无法读取源文件</translation>
    </message>
    <message>
        <source>not this format</source>
        <translation>不是这种格式</translation>
    </message>
    <message>
        <source>no audio</source>
        <translation>没有音频</translation>
    </message>
    <message>
        <source>layout not supported</source>
        <translation>不支持的声道或采样格式</translation>
    </message>
    <message>
        <source>plug-in missing</source>
        <translation>缺少插件</translation>
    </message>
    <message>
        <source>codec error</source>
        <translation>编解码器错误</translation>
    </message>
    <message>
        <source>write failed</source>
        <translation>写入失败</translation>
    </message>
    <message>
        <source>output exists</source>
        <translation>输出文件已存在</translation>
    </message>
    <message>
        <source>source changed</source>
        <translation>源文件已改变</translation>
    </message>
    <message>
        <source>output folder unusable</source>
        <translation>输出文件夹不可用</translation>
    </message>
    <message>
        <source>out of resources</source>
        <translation>资源不足</translation>
    </message>
    <message>
        <source>unknown error</source>
        <translation>未知错误</translation>
    </message>
    <message>
        <source>verification failed</source>
        <translation>校验失败</translation>
    </message>
</context>
<context>
    <name>vlk::TagWarning</name>
    <message>
        <source>the tags could not be read</source>
        <translation>无法读取标签</translation>
    </message>
    <message>
        <source>the tags could not be written</source>
        <translation>无法写入标签</translation>
    </message>
    <message>
        <source>the tags could not be copied</source>
        <translation>无法复制标签</translation>
    </message>
    <message>
        <source>source kept: it changed after it was converted</source>
        <translation>已保留源文件：转换后它被修改过</translation>
    </message>
    <message>
        <source>source kept: its output was replaced or removed</source>
        <translation>已保留源文件：输出文件已被替换或删除</translation>
    </message>
    <message>
        <source>source kept: its output could not be flushed to disk</source>
        <translation>已保留源文件：输出文件未能写入磁盘</translation>
    </message>
    <message>
        <source>source kept: it could not be deleted</source>
        <translation>已保留源文件：无法删除</translation>
    </message>
</context>
</TS>
