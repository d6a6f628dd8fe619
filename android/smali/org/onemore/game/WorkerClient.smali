# The service worker's requests: it keeps the game's files for the next start, and they come
# from the APK as the page's do.
.class final Lorg/onemore/game/WorkerClient;
.super Landroid/webkit/ServiceWorkerClient;

.field private final assets:Lorg/onemore/game/Assets;


.method constructor <init>(Lorg/onemore/game/Assets;)V
    .locals 0

    invoke-direct {p0}, Landroid/webkit/ServiceWorkerClient;-><init>()V
    iput-object p1, p0, Lorg/onemore/game/WorkerClient;->assets:Lorg/onemore/game/Assets;
    return-void
.end method


.method public shouldInterceptRequest(Landroid/webkit/WebResourceRequest;)Landroid/webkit/WebResourceResponse;
    .locals 1

    iget-object v0, p0, Lorg/onemore/game/WorkerClient;->assets:Lorg/onemore/game/Assets;
    invoke-virtual {v0, p1}, Lorg/onemore/game/Assets;->respond(Landroid/webkit/WebResourceRequest;)Landroid/webkit/WebResourceResponse;
    move-result-object v0
    return-object v0
.end method
