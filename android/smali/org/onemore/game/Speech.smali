# The app's voice (window.onemoreAppVoice), for 读给我听: Android's WebView has no speechSynthesis,
# so the page's speech.js reads a line aloud through Android's TextToSpeech. The engine is
# bound on the page's first start(), not with the app, so a player who never listens never has
# one running. The page's calls come on the WebView's own thread; the engine is made, and
# answers, on the main one.
.class final Lorg/onemore/game/Speech;
.super Ljava/lang/Object;
.implements Ljava/lang/Runnable;
.implements Landroid/speech/tts/TextToSpeech$OnInitListener;

.field private final context:Landroid/content/Context;

.field private volatile tts:Landroid/speech/tts/TextToSpeech;

# What state() tells the page: "off" until start(), then "starting", then "ready",
# "no engine" or "no Chinese voice"; "closed" once the activity is gone.
.field private volatile state:Ljava/lang/String;


.method constructor <init>(Landroid/content/Context;)V
    .locals 1

    invoke-direct {p0}, Ljava/lang/Object;-><init>()V
    iput-object p1, p0, Lorg/onemore/game/Speech;->context:Landroid/content/Context;
    const-string v0, "off"
    iput-object v0, p0, Lorg/onemore/game/Speech;->state:Ljava/lang/String;
    return-void
.end method


.method public start()V
    .locals 2
    .annotation runtime Landroid/webkit/JavascriptInterface;
    .end annotation

    const-string v0, "off"
    iget-object v1, p0, Lorg/onemore/game/Speech;->state:Ljava/lang/String;
    invoke-virtual {v0, v1}, Ljava/lang/String;->equals(Ljava/lang/Object;)Z
    move-result v0
    if-eqz v0, :done
    const-string v0, "starting"
    iput-object v0, p0, Lorg/onemore/game/Speech;->state:Ljava/lang/String;
    new-instance v0, Landroid/os/Handler;
    invoke-static {}, Landroid/os/Looper;->getMainLooper()Landroid/os/Looper;
    move-result-object v1
    invoke-direct {v0, v1}, Landroid/os/Handler;-><init>(Landroid/os/Looper;)V
    invoke-virtual {v0, p0}, Landroid/os/Handler;->post(Ljava/lang/Runnable;)Z

    :done
    return-void
.end method


# On the main thread, after start(); not for the page (no annotation). Nothing is bound once
# the activity has closed in the meantime.
.method public run()V
    .locals 2

    const-string v0, "starting"
    iget-object v1, p0, Lorg/onemore/game/Speech;->state:Ljava/lang/String;
    invoke-virtual {v0, v1}, Ljava/lang/String;->equals(Ljava/lang/Object;)Z
    move-result v0
    if-eqz v0, :done
    new-instance v0, Landroid/speech/tts/TextToSpeech;
    iget-object v1, p0, Lorg/onemore/game/Speech;->context:Landroid/content/Context;
    invoke-direct {v0, v1, p0}, Landroid/speech/tts/TextToSpeech;-><init>(Landroid/content/Context;Landroid/speech/tts/TextToSpeech$OnInitListener;)V
    iput-object v0, p0, Lorg/onemore/game/Speech;->tts:Landroid/speech/tts/TextToSpeech;

    :done
    return-void
.end method


# The engine's answer, on the main thread. A failure may come from inside TextToSpeech's
# constructor, before tts is set: only the state is touched then.
.method public onInit(I)V
    .locals 2

    if-nez p1, :failed
    iget-object v0, p0, Lorg/onemore/game/Speech;->tts:Landroid/speech/tts/TextToSpeech;
    if-eqz v0, :failed
    sget-object v1, Ljava/util/Locale;->SIMPLIFIED_CHINESE:Ljava/util/Locale;
    invoke-virtual {v0, v1}, Landroid/speech/tts/TextToSpeech;->setLanguage(Ljava/util/Locale;)I
    move-result v0
    # Below zero: the language is missing or its data is not installed.
    if-ltz v0, :voiceless
    const-string v0, "ready"
    goto :set

    :voiceless
    const-string v0, "no Chinese voice"
    goto :set

    :failed
    const-string v0, "no engine"

    :set
    iput-object v0, p0, Lorg/onemore/game/Speech;->state:Ljava/lang/String;
    return-void
.end method


.method public state()Ljava/lang/String;
    .locals 1
    .annotation runtime Landroid/webkit/JavascriptInterface;
    .end annotation

    iget-object v0, p0, Lorg/onemore/game/Speech;->state:Ljava/lang/String;
    return-object v0
.end method


# Reads the text aloud in place of whatever is being read; false when no voice is ready.
.method public speak(Ljava/lang/String;)Z
    .locals 5
    .annotation runtime Landroid/webkit/JavascriptInterface;
    .end annotation

    iget-object v0, p0, Lorg/onemore/game/Speech;->tts:Landroid/speech/tts/TextToSpeech;
    if-eqz v0, :no
    const-string v1, "ready"
    iget-object v2, p0, Lorg/onemore/game/Speech;->state:Ljava/lang/String;
    invoke-virtual {v1, v2}, Ljava/lang/String;->equals(Ljava/lang/Object;)Z
    move-result v1
    if-eqz v1, :no
    # QUEUE_FLUSH (0), no parameters, one utterance id for every line.
    const/4 v1, 0x0
    const/4 v2, 0x0
    const-string v3, "line"
    invoke-virtual {v0, p1, v1, v2, v3}, Landroid/speech/tts/TextToSpeech;->speak(Ljava/lang/CharSequence;ILandroid/os/Bundle;Ljava/lang/String;)I
    move-result v0
    # SUCCESS is 0.
    if-nez v0, :no
    const/4 v0, 0x1
    return v0

    :no
    const/4 v0, 0x0
    return v0
.end method


.method public speaking()Z
    .locals 1
    .annotation runtime Landroid/webkit/JavascriptInterface;
    .end annotation

    iget-object v0, p0, Lorg/onemore/game/Speech;->tts:Landroid/speech/tts/TextToSpeech;
    if-eqz v0, :no
    invoke-virtual {v0}, Landroid/speech/tts/TextToSpeech;->isSpeaking()Z
    move-result v0
    return v0

    :no
    const/4 v0, 0x0
    return v0
.end method


# For the page, and for the activity when the app is left.
.method public stop()V
    .locals 1
    .annotation runtime Landroid/webkit/JavascriptInterface;
    .end annotation

    iget-object v0, p0, Lorg/onemore/game/Speech;->tts:Landroid/speech/tts/TextToSpeech;
    if-eqz v0, :done
    invoke-virtual {v0}, Landroid/speech/tts/TextToSpeech;->stop()I

    :done
    return-void
.end method


# The activity is gone: the engine is let go.
.method shutdown()V
    .locals 1

    const-string v0, "closed"
    iput-object v0, p0, Lorg/onemore/game/Speech;->state:Ljava/lang/String;
    iget-object v0, p0, Lorg/onemore/game/Speech;->tts:Landroid/speech/tts/TextToSpeech;
    if-eqz v0, :done
    invoke-virtual {v0}, Landroid/speech/tts/TextToSpeech;->shutdown()V
    const/4 v0, 0x0
    iput-object v0, p0, Lorg/onemore/game/Speech;->tts:Landroid/speech/tts/TextToSpeech;

    :done
    return-void
.end method
