# The app: one WebView over the whole screen with the browser build, served from the APK at
# https://appassets.androidplatform.net/ (Assets). The page does the rest as in a browser.
.class public final Lorg/onemore/game/Game;
.super Landroid/app/Activity;

.field private web:Landroid/webkit/WebView;

.field private speech:Lorg/onemore/game/Speech;


.method public constructor <init>()V
    .locals 0

    invoke-direct {p0}, Landroid/app/Activity;-><init>()V
    return-void
.end method


.method protected onCreate(Landroid/os/Bundle;)V
    .locals 5

    invoke-super {p0, p1}, Landroid/app/Activity;->onCreate(Landroid/os/Bundle;)V

    # The volume keys set the game's volume (STREAM_MUSIC), between two sounds too.
    const/4 v0, 0x3
    invoke-virtual {p0, v0}, Lorg/onemore/game/Game;->setVolumeControlStream(I)V

    new-instance v0, Lorg/onemore/game/Assets;
    invoke-virtual {p0}, Lorg/onemore/game/Game;->getAssets()Landroid/content/res/AssetManager;
    move-result-object v1
    invoke-direct {v0, v1}, Lorg/onemore/game/Assets;-><init>(Landroid/content/res/AssetManager;)V

    # The service worker's fetches are answered from the APK too, and reach no files either.
    invoke-static {}, Landroid/webkit/ServiceWorkerController;->getInstance()Landroid/webkit/ServiceWorkerController;
    move-result-object v1
    new-instance v2, Lorg/onemore/game/WorkerClient;
    invoke-direct {v2, v0}, Lorg/onemore/game/WorkerClient;-><init>(Lorg/onemore/game/Assets;)V
    invoke-virtual {v1, v2}, Landroid/webkit/ServiceWorkerController;->setServiceWorkerClient(Landroid/webkit/ServiceWorkerClient;)V
    invoke-virtual {v1}, Landroid/webkit/ServiceWorkerController;->getServiceWorkerWebSettings()Landroid/webkit/ServiceWorkerWebSettings;
    move-result-object v1
    const/4 v2, 0x0
    invoke-virtual {v1, v2}, Landroid/webkit/ServiceWorkerWebSettings;->setAllowFileAccess(Z)V
    invoke-virtual {v1, v2}, Landroid/webkit/ServiceWorkerWebSettings;->setAllowContentAccess(Z)V

    new-instance v1, Landroid/webkit/WebView;
    invoke-direct {v1, p0}, Landroid/webkit/WebView;-><init>(Landroid/content/Context;)V
    iput-object v1, p0, Lorg/onemore/game/Game;->web:Landroid/webkit/WebView;
    # Black until the page paints, as the page is.
    const/high16 v2, -0x1000000
    invoke-virtual {v1, v2}, Landroid/webkit/WebView;->setBackgroundColor(I)V

    invoke-virtual {v1}, Landroid/webkit/WebView;->getSettings()Landroid/webkit/WebSettings;
    move-result-object v2
    const/4 v3, 0x1
    invoke-virtual {v2, v3}, Landroid/webkit/WebSettings;->setJavaScriptEnabled(Z)V
    invoke-virtual {v2, v3}, Landroid/webkit/WebSettings;->setDomStorageEnabled(Z)V
    # The page needs its own origin only: no files of the phone's, no other app's content.
    const/4 v3, 0x0
    invoke-virtual {v2, v3}, Landroid/webkit/WebSettings;->setAllowFileAccess(Z)V
    invoke-virtual {v2, v3}, Landroid/webkit/WebSettings;->setAllowContentAccess(Z)V
    # The page's own text sizes, whatever the phone's font size (the game draws on its canvas).
    const/16 v3, 0x64
    invoke-virtual {v2, v3}, Landroid/webkit/WebSettings;->setTextZoom(I)V

    new-instance v2, Lorg/onemore/game/PageClient;
    invoke-direct {v2, p0, v0}, Lorg/onemore/game/PageClient;-><init>(Lorg/onemore/game/Game;Lorg/onemore/game/Assets;)V
    invoke-virtual {v1, v2}, Landroid/webkit/WebView;->setWebViewClient(Landroid/webkit/WebViewClient;)V

    new-instance v2, Lorg/onemore/game/Speech;
    invoke-direct {v2, p0}, Lorg/onemore/game/Speech;-><init>(Landroid/content/Context;)V
    iput-object v2, p0, Lorg/onemore/game/Game;->speech:Lorg/onemore/game/Speech;
    const-string v3, "onemoreAppVoice"
    invoke-virtual {v1, v2, v3}, Landroid/webkit/WebView;->addJavascriptInterface(Ljava/lang/Object;Ljava/lang/String;)V
    new-instance v2, Lorg/onemore/game/Shell;
    invoke-direct {v2, p0}, Lorg/onemore/game/Shell;-><init>(Landroid/app/Activity;)V
    const-string v3, "onemoreApp"
    invoke-virtual {v1, v2, v3}, Landroid/webkit/WebView;->addJavascriptInterface(Ljava/lang/Object;Ljava/lang/String;)V

    invoke-virtual {p0, v1}, Lorg/onemore/game/Game;->setContentView(Landroid/view/View;)V
    invoke-direct {p0}, Lorg/onemore/game/Game;->immerse()V

    # The check page when asked for (its shortcut on the launcher, or am start -a ...CHECK),
    # else the game.
    const-string v2, "index.html"
    invoke-virtual {p0}, Lorg/onemore/game/Game;->getIntent()Landroid/content/Intent;
    move-result-object v3
    invoke-virtual {v3}, Landroid/content/Intent;->getAction()Ljava/lang/String;
    move-result-object v3
    const-string v4, "org.onemore.game.CHECK"
    invoke-virtual {v4, v3}, Ljava/lang/String;->equals(Ljava/lang/Object;)Z
    move-result v3
    if-eqz v3, :load
    const-string v2, "check.html"

    :load
    sget-object v3, Lorg/onemore/game/Assets;->ORIGIN:Ljava/lang/String;
    invoke-virtual {v3, v2}, Ljava/lang/String;->concat(Ljava/lang/String;)Ljava/lang/String;
    move-result-object v2
    invoke-virtual {v1, v2}, Landroid/webkit/WebView;->loadUrl(Ljava/lang/String;)V
    return-void
.end method


.method protected onResume()V
    .locals 1

    invoke-super {p0}, Landroid/app/Activity;->onResume()V
    iget-object v0, p0, Lorg/onemore/game/Game;->web:Landroid/webkit/WebView;
    if-eqz v0, :done
    invoke-virtual {v0}, Landroid/webkit/WebView;->onResume()V

    :done
    return-void
.end method


# Left (home, another app, the screen off): the page is hidden, which silences it and copies the
# save to IndexedDB; a line being read aloud stops as well.
.method protected onPause()V
    .locals 1

    iget-object v0, p0, Lorg/onemore/game/Game;->speech:Lorg/onemore/game/Speech;
    invoke-virtual {v0}, Lorg/onemore/game/Speech;->stop()V
    iget-object v0, p0, Lorg/onemore/game/Game;->web:Landroid/webkit/WebView;
    if-eqz v0, :done
    invoke-virtual {v0}, Landroid/webkit/WebView;->onPause()V

    :done
    invoke-super {p0}, Landroid/app/Activity;->onPause()V
    return-void
.end method


.method protected onDestroy()V
    .locals 1

    iget-object v0, p0, Lorg/onemore/game/Game;->speech:Lorg/onemore/game/Speech;
    invoke-virtual {v0}, Lorg/onemore/game/Speech;->shutdown()V
    invoke-direct {p0}, Lorg/onemore/game/Game;->drop()V
    invoke-super {p0}, Landroid/app/Activity;->onDestroy()V
    return-void
.end method


# The bars come back with a system dialog or a swipe from an edge; hidden again with the focus.
.method public onWindowFocusChanged(Z)V
    .locals 0

    invoke-super {p0, p1}, Landroid/app/Activity;->onWindowFocusChanged(Z)V
    if-eqz p1, :done
    invoke-direct {p0}, Lorg/onemore/game/Game;->immerse()V

    :done
    return-void
.end method


# Back goes into the page, which makes it an Escape for the game (the settings, and out of any
# panel): the page keeps a history entry of its own for that from the first tap. Without one
# (on the menu before any tap, or the page not up) back leaves, as in any app; otherwise the
# app is left from the menu's 退出游戏 (Shell).
.method public onBackPressed()V
    .locals 2

    iget-object v0, p0, Lorg/onemore/game/Game;->web:Landroid/webkit/WebView;
    if-eqz v0, :leave
    invoke-virtual {v0}, Landroid/webkit/WebView;->canGoBack()Z
    move-result v1
    if-eqz v1, :leave
    invoke-virtual {v0}, Landroid/webkit/WebView;->goBack()V
    return-void

    :leave
    invoke-super {p0}, Landroid/app/Activity;->onBackPressed()V
    return-void
.end method


# From PageClient: the WebView's renderer is gone, and with it this WebView. A new activity
# starts the page again.
.method renderGone(Landroid/webkit/WebView;)V
    .locals 1

    iget-object v0, p0, Lorg/onemore/game/Game;->web:Landroid/webkit/WebView;
    if-ne v0, p1, :done
    invoke-direct {p0}, Lorg/onemore/game/Game;->drop()V
    invoke-virtual {p0}, Lorg/onemore/game/Game;->recreate()V

    :done
    return-void
.end method


# The WebView out of the window and destroyed; nothing may touch it after that.
.method private drop()V
    .locals 3

    iget-object v0, p0, Lorg/onemore/game/Game;->web:Landroid/webkit/WebView;
    if-eqz v0, :done
    const/4 v1, 0x0
    iput-object v1, p0, Lorg/onemore/game/Game;->web:Landroid/webkit/WebView;
    invoke-virtual {v0}, Landroid/webkit/WebView;->getParent()Landroid/view/ViewParent;
    move-result-object v1
    instance-of v2, v1, Landroid/view/ViewGroup;
    if-eqz v2, :destroy
    check-cast v1, Landroid/view/ViewGroup;
    invoke-virtual {v1, v0}, Landroid/view/ViewGroup;->removeView(Landroid/view/View;)V

    :destroy
    invoke-virtual {v0}, Landroid/webkit/WebView;->destroy()V

    :done
    return-void
.end method


# The whole screen for the game: IMMERSIVE_STICKY | LAYOUT_FULLSCREEN | LAYOUT_HIDE_NAVIGATION
# | LAYOUT_STABLE | FULLSCREEN | HIDE_NAVIGATION.
.method private immerse()V
    .locals 2

    invoke-virtual {p0}, Lorg/onemore/game/Game;->getWindow()Landroid/view/Window;
    move-result-object v0
    invoke-virtual {v0}, Landroid/view/Window;->getDecorView()Landroid/view/View;
    move-result-object v0
    const/16 v1, 0x1706
    invoke-virtual {v0, v1}, Landroid/view/View;->setSystemUiVisibility(I)V
    return-void
.end method
