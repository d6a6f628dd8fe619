# The page's requests and navigations: the app's origin comes from the APK, and the WebView
# never leaves it.
.class final Lorg/onemore/game/PageClient;
.super Landroid/webkit/WebViewClient;

.field private final game:Lorg/onemore/game/Game;

.field private final assets:Lorg/onemore/game/Assets;


.method constructor <init>(Lorg/onemore/game/Game;Lorg/onemore/game/Assets;)V
    .locals 0

    invoke-direct {p0}, Landroid/webkit/WebViewClient;-><init>()V
    iput-object p1, p0, Lorg/onemore/game/PageClient;->game:Lorg/onemore/game/Game;
    iput-object p2, p0, Lorg/onemore/game/PageClient;->assets:Lorg/onemore/game/Assets;
    return-void
.end method


.method public shouldInterceptRequest(Landroid/webkit/WebView;Landroid/webkit/WebResourceRequest;)Landroid/webkit/WebResourceResponse;
    .locals 1

    iget-object v0, p0, Lorg/onemore/game/PageClient;->assets:Lorg/onemore/game/Assets;
    invoke-virtual {v0, p2}, Lorg/onemore/game/Assets;->respond(Landroid/webkit/WebResourceRequest;)Landroid/webkit/WebResourceResponse;
    move-result-object v0
    return-object v0
.end method


# A navigation to any other address is dropped (true: handled): the app shows its own pages only.
.method public shouldOverrideUrlLoading(Landroid/webkit/WebView;Landroid/webkit/WebResourceRequest;)Z
    .locals 1

    invoke-interface {p2}, Landroid/webkit/WebResourceRequest;->getUrl()Landroid/net/Uri;
    move-result-object v0
    invoke-static {v0}, Lorg/onemore/game/Assets;->ours(Landroid/net/Uri;)Z
    move-result v0
    xor-int/lit8 v0, v0, 0x1
    return v0
.end method


# The page's renderer is gone (killed for memory while the app was away, or crashed): the app
# starts again rather than die with it. Android 8 and later only; the save is in IndexedDB.
.method public onRenderProcessGone(Landroid/webkit/WebView;Landroid/webkit/RenderProcessGoneDetail;)Z
    .locals 1

    iget-object v0, p0, Lorg/onemore/game/PageClient;->game:Lorg/onemore/game/Game;
    invoke-virtual {v0, p1}, Lorg/onemore/game/Game;->renderGone(Landroid/webkit/WebView;)V
    const/4 v0, 0x1
    return v0
.end method
