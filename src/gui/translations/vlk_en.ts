<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en">
<context>
    <name>StringTable</name>
    <message>
        <source>关于Velk Audio Converter(&amp;A)</source>
        <translation>&amp;About Velk Audio Converter</translation>
    </message>
    <message>
        <source>关于</source>
        <translation>About</translation>
    </message>
    <message>
        <source>添加文件</source>
        <translation>Add files</translation>
    </message>
    <message>
        <source>移除文件</source>
        <translation>Remove files</translation>
    </message>
    <message>
        <source>清空列表</source>
        <translation>Clear list</translation>
    </message>
</context>
<context>
    <name>vlk::CAboutDlg</name>
    <message>
        <source>关于 Velk Audio Converter</source>
        <translation>About Velk Audio Converter</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>把一整个列表的音频文件转换为同一种格式。编解码器插件从这个文件夹载入：%1</source>
        <translation>Converts a whole list of audio files to one format. The codec plug-ins are loaded from this folder: %1</translation>
    </message>
    <message>
        <source>VLK 是自由软件，按 GNU 通用公共许可证第 3 版或（由你选择）任何更新的版本发布（GPL-3.0-or-later），不提供任何担保。它使用下面这些库：</source>
        <translation>VLK is free software, released under the GNU General Public License version 3 or (at your option) any later version (GPL-3.0-or-later), without any warranty. It uses these libraries:</translation>
    </message>
    <message>
        <source>使用的库和它们的许可证</source>
        <translation>Libraries used and their licences</translation>
    </message>
    <message>
        <source>Velk Audio Converter (VLK) 版本 %1</source>
        <translation>Velk Audio Converter (VLK) version %1</translation>
    </message>
</context>
<context>
    <name>vlk::CConversionProgressDlg</name>
    <message>
        <source>转换进度</source>
        <translation>Conversion progress</translation>
    </message>
    <message>
        <source>跳过</source>
        <translation>Skip</translation>
    </message>
    <message>
        <source>空闲</source>
        <translation>Idle</translation>
    </message>
    <message>
        <source>开始发动...       </source>
        <translation>Starting...</translation>
    </message>
    <message>
        <source>文件 %1 / %2</source>
        <translation>File %1 of %2</translation>
    </message>
    <message>
        <source>已用 %1</source>
        <translation>Elapsed %1</translation>
    </message>
    <message>
        <source>，剩余约 %1</source>
        <translation>, about %1 left</translation>
    </message>
    <message>
        <source>停止(&amp;T)</source>
        <translation>S&amp;top</translation>
    </message>
    <message>
        <source>正在转换...</source>
        <translation>Converting...</translation>
    </message>
    <message>
        <source>停止转换吗？正在转换的 %1 个文件会被放弃；已经转换好的文件保留。</source>
        <translation>Stop converting? The %1 file(s) being converted are abandoned; the files already converted stay.</translation>
    </message>
</context>
<context>
    <name>vlk::CConverterDlg</name>
    <message>
        <source>保存设置</source>
        <translation>Saving the settings</translation>
    </message>
    <message>
        <source>设置没有保存到 %1：
%2</source>
        <translation>The settings were not saved to %1:
%2</translation>
    </message>
    <message>
        <source>转换为</source>
        <translation>Convert to</translation>
    </message>
    <message>
        <source>恢复默认</source>
        <translation>Defaults</translation>
    </message>
    <message>
        <source>转换</source>
        <translation>Convert</translation>
    </message>
    <message>
        <source>文件(&amp;F)</source>
        <translation>&amp;File</translation>
    </message>
    <message>
        <source>移除文件</source>
        <translation>Remove files</translation>
    </message>
    <message>
        <source>退出(&amp;X)</source>
        <translation>&amp;Quit</translation>
    </message>
    <message>
        <source>音乐文件 (*.wav,*.mp2,*.mp3,*.ogg,*.ape,*.vqf)|*.wav;*.mp2;*.mp3;*.ogg;*.ape;*.vqf|PCM 波形文件 (*.wav)|*.wav|Mp2 文件 (*.mp2)|*.mp2|Mp3 文件 (*.mp3)|*.mp3|OggVorbis 文件 (*.ogg)|*.ogg|MonkeysAudio 文件 (*.ape)|*.ape|TwinVQ 文件 (*.vqf)|*.vqf|所有文件 (*.*)|*.*||           </source>
        <translation>Audio files (*.wav,*.mp2,*.mp3,*.ogg,*.ape,*.vqf)|*.wav;*.mp2;*.mp3;*.ogg;*.ape;*.vqf|PCM wave files (*.wav)|*.wav|Mp2 files (*.mp2)|*.mp2|Mp3 files (*.mp3)|*.mp3|OggVorbis files (*.ogg)|*.ogg|MonkeysAudio files (*.ape)|*.ape|TwinVQ files (*.vqf)|*.vqf|All files (*.*)|*.*||</translation>
    </message>
    <message>
        <source>其他音频文件</source>
        <translation>Other audio files</translation>
    </message>
    <message>
        <source>无法读取，已跳过: %1</source>
        <translation>Could not be read, skipped: %1</translation>
    </message>
    <message>
        <source>加载文件       </source>
        <translation>Add files</translation>
    </message>
    <message>
        <source>转换进度</source>
        <translation>Conversion progress</translation>
    </message>
    <message>
        <source>队伍中无任务...    </source>
        <translation>Nothing to convert: add files first.</translation>
    </message>
    <message>
        <source>%1: 发生错误: %2</source>
        <translation>%1: failed: %2</translation>
    </message>
    <message>
        <source>%1: 输出到 %2</source>
        <translation>%1: written to %2</translation>
    </message>
    <message>
        <source>打开所在文件夹</source>
        <translation>Open containing folder</translation>
    </message>
    <message>
        <source>复制路径</source>
        <translation>Copy path</translation>
    </message>
    <message>
        <source>全选</source>
        <translation>Select all</translation>
    </message>
    <message>
        <source>把所有设置（包括输出文件夹）恢复为默认值吗？</source>
        <translation>Put every setting, the output folder included, back to its default?</translation>
    </message>
    <message>
        <source>类型调整(&amp;T)</source>
        <translation>Adjust &amp;type</translation>
    </message>
    <message>
        <source>恢复默认(&amp;D)</source>
        <translation>&amp;Defaults</translation>
    </message>
    <message>
        <source>转换(&amp;V)</source>
        <translation>Con&amp;vert</translation>
    </message>
    <message>
        <source>转换后删除源文件</source>
        <translation>Sources are deleted after converting</translation>
    </message>
    <message>
        <source>状态</source>
        <translation>State</translation>
    </message>
    <message>
        <source>文件列表</source>
        <translation>File list</translation>
    </message>
    <message>
        <source>关于 Velk Audio Converter</source>
        <translation>About Velk Audio Converter</translation>
    </message>
    <message>
        <source>添加文件(&amp;A)...</source>
        <translation>&amp;Add files...</translation>
    </message>
    <message>
        <source>添加文件夹(&amp;D)...</source>
        <translation>Add fol&amp;der...</translation>
    </message>
    <message>
        <source>移除文件(&amp;R)</source>
        <translation>&amp;Remove files</translation>
    </message>
    <message>
        <source>清空列表(&amp;C)</source>
        <translation>&amp;Clear list</translation>
    </message>
    <message>
        <source>设置(&amp;S)</source>
        <translation>&amp;Settings</translation>
    </message>
    <message>
        <source>常规设置(&amp;G)...</source>
        <translation>&amp;General settings...</translation>
    </message>
    <message>
        <source>帮助(&amp;H)</source>
        <translation>&amp;Help</translation>
    </message>
    <message>
        <source>关于(&amp;A)</source>
        <translation>&amp;About</translation>
    </message>
    <message>
        <source>添加文件夹</source>
        <translation>Add folder</translation>
    </message>
    <message>
        <source>删除源文件</source>
        <translation>Delete sources</translation>
    </message>
    <message>
        <source>转换成功后将删除源文件（在常规设置里可以改为保留）。继续吗？</source>
        <translation>Each source is deleted once it has converted (General settings can keep them instead). Go on?</translation>
    </message>
    <message>
        <source>以后不再询问(&amp;N)</source>
        <translation>Do&amp;n&apos;t ask again</translation>
    </message>
    <message>
        <source>列表中有 %1 个文件已经转换过。</source>
        <translation>%1 file(s) in the list have already been converted.</translation>
    </message>
    <message>
        <source>移除已转换的文件(&amp;R)</source>
        <translation>&amp;Remove the converted files</translation>
    </message>
    <message>
        <source>全部再转换一次(&amp;A)</source>
        <translation>Convert &amp;all again</translation>
    </message>
    <message>
        <source>转换完成</source>
        <translation>Conversion finished</translation>
    </message>
    <message>
        <source>所有文件已是最新</source>
        <translation>Every file is up to date</translation>
    </message>
    <message>
        <source>将输出到 %1</source>
        <translation>Goes to %1</translation>
    </message>
    <message>
        <source>正在查找文件…</source>
        <translation>Looking for files…</translation>
    </message>
    <message>
        <source>正在读取文件信息: %1 / %2</source>
        <translation>Reading file information: %1 / %2</translation>
    </message>
    <message>
        <source>列表中有 %1 个文件</source>
        <translation>%1 files in the list</translation>
    </message>
</context>
<context>
    <name>vlk::CEngineApeMonkeyDlg</name>
    <message>
        <source>Ape 类型</source>
        <translation>Ape type</translation>
    </message>
    <message>
        <source>压缩</source>
        <translation>Level</translation>
    </message>
    <message>
        <source>快</source>
        <translation>Fast</translation>
    </message>
    <message>
        <source>正常</source>
        <translation>Normal</translation>
    </message>
    <message>
        <source>高</source>
        <translation>High</translation>
    </message>
    <message>
        <source>非常高</source>
        <translation>Very high</translation>
    </message>
    <message>
        <source>疯狂</source>
        <translation>Insane</translation>
    </message>
    <message>
        <source>通道</source>
        <translation>Channels</translation>
    </message>
    <message>
        <source>单声道</source>
        <translation>Mono</translation>
    </message>
    <message>
        <source>立体声</source>
        <translation>Stereo</translation>
    </message>
    <message>
        <source>8 比特/采样</source>
        <translation>8-bit</translation>
    </message>
    <message>
        <source>16 比特/采样</source>
        <translation>16-bit</translation>
    </message>
    <message>
        <source>位深度</source>
        <translation>Bit depth</translation>
    </message>
    <message>
        <source>与源文件相同</source>
        <translation>Same as source</translation>
    </message>
</context>
<context>
    <name>vlk::CEngineMp3BladeDlg</name>
    <message>
        <source>Mp3 Blade 类型</source>
        <translation>Mp3 Blade type</translation>
    </message>
    <message>
        <source>频率 (Hz)</source>
        <translation>Rate (Hz)</translation>
    </message>
    <message>
        <source>比特率 (Kbps)</source>
        <translation>Bitrate (Kbps)</translation>
    </message>
    <message>
        <source>通道</source>
        <translation>Channels</translation>
    </message>
    <message>
        <source>单声道</source>
        <translation>Mono</translation>
    </message>
    <message>
        <source>立体声</source>
        <translation>Stereo</translation>
    </message>
    <message>
        <source>双声道</source>
        <translation>Dual</translation>
    </message>
    <message>
        <source>可用</source>
        <translation>Options</translation>
    </message>
    <message>
        <source>指定位率</source>
        <translation>Private</translation>
    </message>
    <message>
        <source>原始位率</source>
        <translation>Original</translation>
    </message>
    <message>
        <source>版权位率</source>
        <translation>Copyright</translation>
    </message>
    <message>
        <source>CRC 位率</source>
        <translation>CRC</translation>
    </message>
</context>
<context>
    <name>vlk::CEngineMp3GoGoDlg</name>
    <message>
        <source>Mp3 GoGo 类型</source>
        <translation>Mp3 GoGo type</translation>
    </message>
    <message>
        <source>比特率(Kbps)</source>
        <translation>Bitrate (Kbps)</translation>
    </message>
    <message>
        <source>最小</source>
        <translation>Min</translation>
    </message>
    <message>
        <source>最大</source>
        <translation>Max</translation>
    </message>
    <message>
        <source>指定单位</source>
        <translation>CPU units</translation>
    </message>
    <message>
        <source>通道</source>
        <translation>Channels</translation>
    </message>
    <message>
        <source>单声道</source>
        <translation>Mono</translation>
    </message>
    <message>
        <source>立体声</source>
        <translation>Stereo</translation>
    </message>
    <message>
        <source>可用</source>
        <translation>Options</translation>
    </message>
    <message>
        <source>Lame 标签</source>
        <translation>Lame tag</translation>
    </message>
    <message>
        <source>VBR 标签</source>
        <translation>VBR tag</translation>
    </message>
    <message>
        <source>心理声音</source>
        <translation>Psy model</translation>
    </message>
    <message>
        <source>低过滤</source>
        <translation>Low-pass</translation>
    </message>
    <message>
        <source>频率 (Hz)</source>
        <translation>Rate (Hz)</translation>
    </message>
    <message>
        <source>来自源文件</source>
        <translation>As source</translation>
    </message>
    <message>
        <source>重新采样</source>
        <translation>Resample</translation>
    </message>
    <message>
        <source>质量</source>
        <translation>Qual</translation>
    </message>
    <message>
        <source>强调</source>
        <translation>Emp.</translation>
    </message>
    <message>
        <source>无</source>
        <translation>None</translation>
    </message>
    <message>
        <source>联合立体声</source>
        <translation>Joint stereo</translation>
    </message>
</context>
<context>
    <name>vlk::CEngineMp3LameDlg</name>
    <message>
        <source>Mp3 Lame 类型</source>
        <translation>Mp3 Lame type</translation>
    </message>
    <message>
        <source>比特率(Kbps)</source>
        <translation>Bitrate (Kbps)</translation>
    </message>
    <message>
        <source>最小</source>
        <translation>Min</translation>
    </message>
    <message>
        <source>最大</source>
        <translation>Max</translation>
    </message>
    <message>
        <source>质量</source>
        <translation>Quality</translation>
    </message>
    <message>
        <source>方式</source>
        <translation>Mode</translation>
    </message>
    <message>
        <source>无</source>
        <translation>None</translation>
    </message>
    <message>
        <source>默认</source>
        <translation>Default</translation>
    </message>
    <message>
        <source>原版</source>
        <translation>Old</translation>
    </message>
    <message>
        <source>新建</source>
        <translation>New</translation>
    </message>
    <message>
        <source>Xing VBR 标题</source>
        <translation>Xing VBR header</translation>
    </message>
    <message>
        <source>位率储存</source>
        <translation>Bit reservoir</translation>
    </message>
    <message>
        <source>通道</source>
        <translation>Channels</translation>
    </message>
    <message>
        <source>单声道</source>
        <translation>Mono</translation>
    </message>
    <message>
        <source>立体声</source>
        <translation>Stereo</translation>
    </message>
    <message>
        <source>可用</source>
        <translation>Options</translation>
    </message>
    <message>
        <source>指定位率</source>
        <translation>Private</translation>
    </message>
    <message>
        <source>原始位率</source>
        <translation>Original</translation>
    </message>
    <message>
        <source>版权位率</source>
        <translation>Copyright</translation>
    </message>
    <message>
        <source>CRC 位率</source>
        <translation>CRC</translation>
    </message>
    <message>
        <source>频率 (Hz)</source>
        <translation>Rate (Hz)</translation>
    </message>
    <message>
        <source>来自源文件</source>
        <translation>As source</translation>
    </message>
    <message>
        <source>重新采样</source>
        <translation>Resample</translation>
    </message>
    <message>
        <source>预置</source>
        <translation>Preset</translation>
    </message>
    <message>
        <source>正常</source>
        <translation>Normal</translation>
    </message>
    <message>
        <source>低</source>
        <translation>Low</translation>
    </message>
    <message>
        <source>高</source>
        <translation>High</translation>
    </message>
    <message>
        <source>声音</source>
        <translation>Voice</translation>
    </message>
    <message>
        <source>电话线</source>
        <translation>Phone</translation>
    </message>
    <message>
        <source>广播</source>
        <translation>Radio</translation>
    </message>
    <message>
        <source>录音</source>
        <translation>Tape</translation>
    </message>
    <message>
        <source>录音室</source>
        <translation>Studio</translation>
    </message>
    <message>
        <source>联合立体声</source>
        <translation>Joint stereo</translation>
    </message>
</context>
<context>
    <name>vlk::CEngineOggVorbisDlg</name>
    <message>
        <source>比特率(Kbps)</source>
        <translation>Bitrate (Kbps)</translation>
    </message>
    <message>
        <source>质量</source>
        <translation>Qual</translation>
    </message>
    <message>
        <source>真实 VBR</source>
        <translation>True VBR</translation>
    </message>
    <message>
        <source>频率 (Hz)</source>
        <translation>Rate (Hz)</translation>
    </message>
    <message>
        <source>来自源文件</source>
        <translation>As source</translation>
    </message>
    <message>
        <source>重新采样</source>
        <translation>New rate</translation>
    </message>
    <message>
        <source>通道</source>
        <translation>Channels</translation>
    </message>
    <message>
        <source>单声道</source>
        <translation>Mono</translation>
    </message>
    <message>
        <source>立体声</source>
        <translation>Stereo</translation>
    </message>
    <message>
        <source>Ogg 类型</source>
        <translation>Ogg type</translation>
    </message>
</context>
<context>
    <name>vlk::CEngineWavPcmDlg</name>
    <message>
        <source>Wave 类型</source>
        <translation>Wave type</translation>
    </message>
    <message>
        <source>通道</source>
        <translation>Channels</translation>
    </message>
    <message>
        <source>单声道</source>
        <translation>Mono</translation>
    </message>
    <message>
        <source>立体声</source>
        <translation>Stereo</translation>
    </message>
    <message>
        <source>8 比特/采样</source>
        <translation>8-bit</translation>
    </message>
    <message>
        <source>16 比特/采样</source>
        <translation>16-bit</translation>
    </message>
    <message>
        <source>位深度</source>
        <translation>Bit depth</translation>
    </message>
    <message>
        <source>与源文件相同</source>
        <translation>Same as source</translation>
    </message>
</context>
<context>
    <name>vlk::CFileListView</name>
    <message>
        <source>正在读取…</source>
        <translation>Reading…</translation>
    </message>
    <message>
        <source>源文件     </source>
        <translation>Source file</translation>
    </message>
    <message>
        <source>大小</source>
        <translation>Size</translation>
    </message>
    <message>
        <source>文件信息        </source>
        <translation>Format</translation>
    </message>
    <message>
        <source>状态  </source>
        <translation>State</translation>
    </message>
    <message>
        <source>预定的   </source>
        <translation>Scheduled</translation>
    </message>
    <message>
        <source>未预定的   </source>
        <translation>Not scheduled</translation>
    </message>
    <message>
        <source>完成</source>
        <translation>Done</translation>
    </message>
    <message>
        <source>发生错误     </source>
        <translation>Failed</translation>
    </message>
    <message>
        <source>已取消   </source>
        <translation>Cancelled</translation>
    </message>
    <message>
        <source>发生错误: %1</source>
        <translation>Failed: %1</translation>
    </message>
    <message>
        <source>输出到 %1</source>
        <translation>Written to %1</translation>
    </message>
    <message>
        <source>未知音频文件格式</source>
        <translation>Unknown audio format</translation>
    </message>
    <message>
        <source>环绕立体声</source>
        <translation>Joint stereo</translation>
    </message>
    <message>
        <source>立体声</source>
        <translation>Stereo</translation>
    </message>
    <message>
        <source>双声道</source>
        <translation>Dual channel</translation>
    </message>
    <message>
        <source>单声</source>
        <translation>Mono</translation>
    </message>
    <message>
        <source>层</source>
        <translation>Layer</translation>
    </message>
    <message>
        <source>警告: %1</source>
        <translation>Warning: %1</translation>
    </message>
    <message>
        <source>Not A Valid Audio File</source>
        <translation>Not A Valid Audio File</translation>
    </message>
    <message>
        <source>No Audio Stream In File</source>
        <translation>No Audio Stream In File</translation>
    </message>
    <message>
        <source>Unsupported Audio Codec</source>
        <translation>Unsupported Audio Codec</translation>
    </message>
    <message>
        <source>Decoder Plug-in Missing</source>
        <translation>Decoder Plug-in Missing</translation>
    </message>
    <message>
        <source>File Doesnot Exist Or In Use</source>
        <translation>File Doesnot Exist Or In Use</translation>
    </message>
    <message>
        <source>Wave</source>
        <translation>Wave</translation>
    </message>
    <message>
        <source>Stereo</source>
        <translation>Stereo</translation>
    </message>
    <message>
        <source>Mono</source>
        <translation>Mono</translation>
    </message>
    <message>
        <source>把音频文件或文件夹拖到这里，或者用“文件”菜单添加。</source>
        <translation>Drop audio files or folders here, or add them from the File menu.</translation>
    </message>
    <message>
        <source>已是最新</source>
        <translation>Up to date</translation>
    </message>
    <message>
        <source>已复制</source>
        <translation>Copied</translation>
    </message>
    <message>
        <source>Not A Valid MonkeysAudio File</source>
        <translation>Not A Valid MonkeysAudio File</translation>
    </message>
    <message>
        <source>Not A Valid OggVorbis File</source>
        <translation>Not A Valid OggVorbis File</translation>
    </message>
    <message>
        <source>Not A Valid PCM Wave File</source>
        <translation>Not A Valid PCM Wave File</translation>
    </message>
    <message>
        <source>Not A Valid TwinVQ File</source>
        <translation>Not A Valid TwinVQ File</translation>
    </message>
    <message>
        <source>Not A Valid Wave File</source>
        <translation>Not A Valid Wave File</translation>
    </message>
    <message>
        <source>Not a Valid MPEG File</source>
        <translation>Not a Valid MPEG File</translation>
    </message>
</context>
<context>
    <name>vlk::CFolderBrowserDlg</name>
    <message>
        <source>选择文件夹</source>
        <translation>Choose a folder</translation>
    </message>
</context>
<context>
    <name>vlk::CGeneralSettingsDlg</name>
    <message>
        <source>常规设置</source>
        <translation>General settings</translation>
    </message>
    <message>
        <source>输出文件</source>
        <translation>Output files</translation>
    </message>
    <message>
        <source>源文件的文件夹</source>
        <translation>Source&apos;s folder</translation>
    </message>
    <message>
        <source>文件夹</source>
        <translation>Folder</translation>
    </message>
    <message>
        <source>如果输出文件存在</source>
        <translation>If the output exists</translation>
    </message>
    <message>
        <source>覆盖输出文件</source>
        <translation>Overwrite</translation>
    </message>
    <message>
        <source>重命名输出文件</source>
        <translation>Rename new file</translation>
    </message>
    <message>
        <source>跳过输出文件</source>
        <translation>Skip the file</translation>
    </message>
    <message>
        <source>完成后</source>
        <translation>When done</translation>
    </message>
    <message>
        <source>保留源文件</source>
        <translation>Keep sources</translation>
    </message>
    <message>
        <source>删除源文件</source>
        <translation>Delete sources</translation>
    </message>
    <message>
        <source>同时转换的文件数</source>
        <translation>Files converted at once</translation>
    </message>
    <message>
        <source>自动</source>
        <translation>Automatic</translation>
    </message>
    <message>
        <source>回放增益</source>
        <translation>ReplayGain</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Off</translation>
    </message>
    <message>
        <source>单曲</source>
        <translation>Track</translation>
    </message>
    <message>
        <source>单曲和专辑</source>
        <translation>Track and album</translation>
    </message>
    <message>
        <source>保留标签和封面</source>
        <translation>Keep tags and cover art</translation>
    </message>
    <message>
        <source>输出文件夹</source>
        <translation>Output folder</translation>
    </message>
    <message>
        <source>浏览(&amp;B)</source>
        <translation>&amp;Browse</translation>
    </message>
    <message>
        <source>音乐库</source>
        <translation>Music library</translation>
    </message>
    <message>
        <source>保留子文件夹</source>
        <translation>Keep folders</translation>
    </message>
    <message>
        <source>全部放在一起</source>
        <translation>One folder</translation>
    </message>
    <message>
        <source>按标签命名</source>
        <translation>From tags</translation>
    </message>
    <message>
        <source>命名模式</source>
        <translation>Pattern</translation>
    </message>
    <message>
        <source>只转换新的和改动过的文件</source>
        <translation>Convert only new and changed files</translation>
    </message>
    <message>
        <source>已是目标格式的文件直接复制</source>
        <translation>Copy files already in the target format</translation>
    </message>
    <message>
        <source>歌手</source>
        <translation>Artist</translation>
    </message>
    <message>
        <source>专辑</source>
        <translation>Album</translation>
    </message>
    <message>
        <source>标题</source>
        <translation>Title</translation>
    </message>
    <message>
        <source>流派</source>
        <translation>Genre</translation>
    </message>
    <message>
        <source>命名模式有误: %1</source>
        <translation>Pattern error: %1</translation>
    </message>
    <message>
        <source>预览: %1</source>
        <translation>Preview: %1</translation>
    </message>
    <message>
        <source>输出文件名预览</source>
        <translation>Output name preview</translation>
    </message>
</context>
<context>
    <name>vlk::CGenericSettingsDlg</name>
    <message>
        <source>压缩级别 (0 最快, 8 最小)</source>
        <translation>Compression level (0 fastest, 8 smallest)</translation>
    </message>
    <message>
        <source>编码时解码校验每一帧</source>
        <translation>Decode each frame again while encoding to check it</translation>
    </message>
    <message>
        <source>位深度</source>
        <translation>Bit depth</translation>
    </message>
    <message>
        <source>声道</source>
        <translation>Channels</translation>
    </message>
    <message>
        <source>比特率 (kbit/s)</source>
        <translation>Bitrate (kbit/s)</translation>
    </message>
    <message>
        <source>比特率模式</source>
        <translation>Bitrate mode</translation>
    </message>
    <message>
        <source>复杂度 (0 最快, 10 最好)</source>
        <translation>Complexity (0 fastest, 10 best)</translation>
    </message>
    <message>
        <source>适用于</source>
        <translation>Tuned for</translation>
    </message>
    <message>
        <source>与源文件相同</source>
        <translation>Same as source</translation>
    </message>
    <message>
        <source>单声道</source>
        <translation>Mono</translation>
    </message>
    <message>
        <source>立体声</source>
        <translation>Stereo</translation>
    </message>
    <message>
        <source>16 位</source>
        <translation>16-bit</translation>
    </message>
    <message>
        <source>24 位</source>
        <translation>24-bit</translation>
    </message>
    <message>
        <source>可变比特率 (VBR)</source>
        <translation>Variable bitrate (VBR)</translation>
    </message>
    <message>
        <source>受限可变比特率</source>
        <translation>Constrained VBR</translation>
    </message>
    <message>
        <source>固定比特率 (CBR)</source>
        <translation>Constant bitrate (CBR)</translation>
    </message>
    <message>
        <source>音乐和声音</source>
        <translation>Music and sound</translation>
    </message>
    <message>
        <source>语音</source>
        <translation>Speech</translation>
    </message>
</context>
<context>
    <name>vlk::CLogoSlot</name>
    <message>
        <source>关于</source>
        <translation>About</translation>
    </message>
</context>
<context>
    <name>vlk::CRunSummaryDlg</name>
    <message>
        <source>转换结果</source>
        <translation>Conversion results</translation>
    </message>
    <message>
        <source>源文件</source>
        <translation>Source</translation>
    </message>
    <message>
        <source>状态</source>
        <translation>State</translation>
    </message>
    <message>
        <source>输出文件或原因</source>
        <translation>Output file or reason</translation>
    </message>
    <message>
        <source>打开输出文件夹</source>
        <translation>Open output folder</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>完成 %1，发生错误 %2，已取消 %3</source>
        <translation>Done %1, failed %2, cancelled %3</translation>
    </message>
    <message>
        <source>没有能打开文件夹的程序。输出文件夹是：
%1</source>
        <translation>No program is set up to open folders. The output folder is:
%1</translation>
    </message>
    <message>
        <source>，删除源文件 %1</source>
        <translation>, sources deleted %1</translation>
    </message>
    <message>
        <source>; 源文件已删除</source>
        <translation>; source deleted</translation>
    </message>
    <message>
        <source>，已是最新 %1，已复制 %2</source>
        <translation>, up to date %1, copied %2</translation>
    </message>
</context>
<context>
    <name>vlk::CSettingsDlgBase</name>
    <message>
        <source>保存(&amp;S)</source>
        <translation>&amp;Save</translation>
    </message>
    <message>
        <source>取消(&amp;C)</source>
        <translation>&amp;Cancel</translation>
    </message>
</context>
<context>
    <name>vlk::FailReason</name>
    <message>
        <source>source unreadable</source>
        <translation>source unreadable</translation>
    </message>
    <message>
        <source>not this format</source>
        <translation>not this format</translation>
    </message>
    <message>
        <source>no audio</source>
        <translation>no audio</translation>
    </message>
    <message>
        <source>layout not supported</source>
        <translation>layout not supported</translation>
    </message>
    <message>
        <source>plug-in missing</source>
        <translation>plug-in missing</translation>
    </message>
    <message>
        <source>codec error</source>
        <translation>codec error</translation>
    </message>
    <message>
        <source>write failed</source>
        <translation>write failed</translation>
    </message>
    <message>
        <source>output exists</source>
        <translation>output exists</translation>
    </message>
    <message>
        <source>source changed</source>
        <translation>source changed</translation>
    </message>
    <message>
        <source>output folder unusable</source>
        <translation>output folder unusable</translation>
    </message>
    <message>
        <source>out of resources</source>
        <translation>out of resources</translation>
    </message>
    <message>
        <source>unknown error</source>
        <translation>unknown error</translation>
    </message>
    <message>
        <source>verification failed</source>
        <translation>verification failed</translation>
    </message>
</context>
<context>
    <name>vlk::TagWarning</name>
    <message>
        <source>the tags could not be read</source>
        <translation>the tags could not be read</translation>
    </message>
    <message>
        <source>the tags could not be written</source>
        <translation>the tags could not be written</translation>
    </message>
    <message>
        <source>the tags could not be copied</source>
        <translation>the tags could not be copied</translation>
    </message>
    <message>
        <source>source kept: it changed after it was converted</source>
        <translation>source kept: it changed after it was converted</translation>
    </message>
    <message>
        <source>source kept: its output was replaced or removed</source>
        <translation>source kept: its output was replaced or removed</translation>
    </message>
    <message>
        <source>source kept: its output could not be flushed to disk</source>
        <translation>source kept: its output could not be flushed to disk</translation>
    </message>
    <message>
        <source>source kept: it could not be deleted</source>
        <translation>source kept: it could not be deleted</translation>
    </message>
</context>
</TS>
