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
        <source>把一整个列表的音频文件转换为 WAV、MP3、Ogg Vorbis 或 Monkey&apos;s Audio。编解码器是程序旁 Plugins 文件夹中的插件。</source>
        <translation>把一整个列表的音频文件转换为 WAV、MP3、Ogg Vorbis 或 Monkey&apos;s Audio。编解码器是程序旁 Plugins 文件夹中的插件。</translation>
    </message>
    <message>
        <source>Velk Audio Converter (VLK) 版本 1.0</source>
        <translation>Velk Audio Converter (VLK) 版本 1.0</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>确定</translation>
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
        <source>转换文件 %1 / %2        </source>
        <translation>转换文件 %1 / %2        </translation>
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
        <source>类型调整</source>
        <translation>类型调整</translation>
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
    <message>
        <source>退出(&amp;X)</source>
        <translation>退出(&amp;X)</translation>
    </message>
    <message>
        <source>设置</source>
        <translation>设置</translation>
    </message>
    <message>
        <source>常规设置</source>
        <translation>常规设置</translation>
    </message>
    <message>
        <source>帮助</source>
        <translation>帮助</translation>
    </message>
    <message>
        <source>关于</source>
        <translation>关于</translation>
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
        <source>比特率</source>
        <translation>比特率</translation>
    </message>
    <message>
        <source>8 比特/采样</source>
        <translation>8 比特/采样</translation>
    </message>
    <message>
        <source>16 比特/采样</source>
        <translation>16 比特/采样</translation>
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
        <source>环绕立体声</source>
        <translation>环绕立体声</translation>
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
        <source>环绕立体声</source>
        <translation>环绕立体声</translation>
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
</context>
<context>
    <name>vlk::CEngineOggVorbisDlg</name>
    <message>
        <source>Ogg 类型 </source>
        <translation>Ogg 类型 </translation>
    </message>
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
        <source>比特率</source>
        <translation>比特率</translation>
    </message>
    <message>
        <source>8 比特/采样</source>
        <translation>8 比特/采样</translation>
    </message>
    <message>
        <source>16 比特/采样</source>
        <translation>16 比特/采样</translation>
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
        <translation>环绕立体声</translation>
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
        <source>浏览</source>
        <translation>浏览</translation>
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
        <source>保留标签和封面</source>
        <translation>保留标签和封面</translation>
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
</context>
<context>
    <name>vlk::CSettingsDlgBase</name>
    <message>
        <source>保存</source>
        <translation>保存</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>取消</translation>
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
