# Answers the app's own origin, https://appassets.androidplatform.net/, from the APK's
# assets/web/: an https origin without a server, so that the page keeps its save in IndexedDB and
# its service worker as it does on a web host. Other addresses are not answered here (null).
.class final Lorg/onemore/game/Assets;
.super Ljava/lang/Object;

.field static final ORIGIN:Ljava/lang/String; = "https://appassets.androidplatform.net/"

.field private final assets:Landroid/content/res/AssetManager;

# File extension -> MIME type.
.field private final types:Ljava/util/HashMap;


.method constructor <init>(Landroid/content/res/AssetManager;)V
    .locals 3

    invoke-direct {p0}, Ljava/lang/Object;-><init>()V
    iput-object p1, p0, Lorg/onemore/game/Assets;->assets:Landroid/content/res/AssetManager;

    # The browser build's kinds of file. WebAssembly must come as application/wasm or
    # compileStreaming refuses it; a name not listed here is sent as bytes.
    new-instance v0, Ljava/util/HashMap;
    invoke-direct {v0}, Ljava/util/HashMap;-><init>()V

    const-string v1, "html"
    const-string v2, "text/html"
    invoke-virtual {v0, v1, v2}, Ljava/util/HashMap;->put(Ljava/lang/Object;Ljava/lang/Object;)Ljava/lang/Object;

    const-string v1, "js"
    const-string v2, "text/javascript"
    invoke-virtual {v0, v1, v2}, Ljava/util/HashMap;->put(Ljava/lang/Object;Ljava/lang/Object;)Ljava/lang/Object;

    const-string v1, "wasm"
    const-string v2, "application/wasm"
    invoke-virtual {v0, v1, v2}, Ljava/util/HashMap;->put(Ljava/lang/Object;Ljava/lang/Object;)Ljava/lang/Object;

    const-string v1, "data"
    const-string v2, "application/octet-stream"
    invoke-virtual {v0, v1, v2}, Ljava/util/HashMap;->put(Ljava/lang/Object;Ljava/lang/Object;)Ljava/lang/Object;

    const-string v1, "svg"
    const-string v2, "image/svg+xml"
    invoke-virtual {v0, v1, v2}, Ljava/util/HashMap;->put(Ljava/lang/Object;Ljava/lang/Object;)Ljava/lang/Object;

    const-string v1, "png"
    const-string v2, "image/png"
    invoke-virtual {v0, v1, v2}, Ljava/util/HashMap;->put(Ljava/lang/Object;Ljava/lang/Object;)Ljava/lang/Object;

    const-string v1, "webmanifest"
    const-string v2, "application/manifest+json"
    invoke-virtual {v0, v1, v2}, Ljava/util/HashMap;->put(Ljava/lang/Object;Ljava/lang/Object;)Ljava/lang/Object;

    iput-object v0, p0, Lorg/onemore/game/Assets;->types:Ljava/util/HashMap;
    return-void
.end method


# Whether the address is on the app's origin. A prefix with the slash after the host: no other
# host begins the same way.
.method static ours(Landroid/net/Uri;)Z
    .locals 2

    invoke-virtual {p0}, Landroid/net/Uri;->toString()Ljava/lang/String;
    move-result-object v0
    sget-object v1, Lorg/onemore/game/Assets;->ORIGIN:Ljava/lang/String;
    invoke-virtual {v0, v1}, Ljava/lang/String;->startsWith(Ljava/lang/String;)Z
    move-result v0
    return v0
.end method


# The file for a request on the app's origin, or a 404; null for any other address.
.method respond(Landroid/webkit/WebResourceRequest;)Landroid/webkit/WebResourceResponse;
    .locals 6

    invoke-interface {p1}, Landroid/webkit/WebResourceRequest;->getUrl()Landroid/net/Uri;
    move-result-object v0
    invoke-static {v0}, Lorg/onemore/game/Assets;->ours(Landroid/net/Uri;)Z
    move-result v1
    if-nez v1, :ours
    const/4 v0, 0x0
    return-object v0

    :ours
    # The path without the query (the page takes ?args=... itself).
    invoke-virtual {v0}, Landroid/net/Uri;->getPath()Ljava/lang/String;
    move-result-object v0
    if-nez v0, :path
    const-string v0, "/"

    :path
    # A folder is its index.html, as on a web host (the service worker keeps "./").
    const-string v1, "/"
    invoke-virtual {v0, v1}, Ljava/lang/String;->endsWith(Ljava/lang/String;)Z
    move-result v1
    if-eqz v1, :file
    const-string v1, "index.html"
    invoke-virtual {v0, v1}, Ljava/lang/String;->concat(Ljava/lang/String;)Ljava/lang/String;
    move-result-object v0

    :file
    # Nothing outside web/: the asset manager would follow a "..".
    const-string v1, ".."
    invoke-virtual {v0, v1}, Ljava/lang/String;->contains(Ljava/lang/CharSequence;)Z
    move-result v1
    if-nez v1, :missing

    # The type by the name's extension (after its last dot).
    const/16 v1, 0x2e
    invoke-virtual {v0, v1}, Ljava/lang/String;->lastIndexOf(I)I
    move-result v1
    add-int/lit8 v1, v1, 0x1
    invoke-virtual {v0, v1}, Ljava/lang/String;->substring(I)Ljava/lang/String;
    move-result-object v1
    iget-object v2, p0, Lorg/onemore/game/Assets;->types:Ljava/util/HashMap;
    invoke-virtual {v2, v1}, Ljava/util/HashMap;->get(Ljava/lang/Object;)Ljava/lang/Object;
    move-result-object v1
    check-cast v1, Ljava/lang/String;
    if-nez v1, :typed
    const-string v1, "application/octet-stream"

    :typed
    # Text is UTF-8, as the build writes it; other files carry no charset.
    const/4 v2, 0x0
    const-string v3, "text/"
    invoke-virtual {v1, v3}, Ljava/lang/String;->startsWith(Ljava/lang/String;)Z
    move-result v3
    if-eqz v3, :open
    const-string v2, "utf-8"

    :open
    const-string v3, "web"
    invoke-virtual {v3, v0}, Ljava/lang/String;->concat(Ljava/lang/String;)Ljava/lang/String;
    move-result-object v3
    iget-object v4, p0, Lorg/onemore/game/Assets;->assets:Landroid/content/res/AssetManager;
    :try_start
    invoke-virtual {v4, v3}, Landroid/content/res/AssetManager;->open(Ljava/lang/String;)Ljava/io/InputStream;
    move-result-object v4
    :try_end
    .catch Ljava/io/IOException; {:try_start .. :try_end} :missing
    new-instance v5, Landroid/webkit/WebResourceResponse;
    invoke-direct {v5, v1, v2, v4}, Landroid/webkit/WebResourceResponse;-><init>(Ljava/lang/String;Ljava/lang/String;Ljava/io/InputStream;)V
    return-object v5

    # A real 404, so that fetch() and the service worker see a missing file as missing rather
    # than as an empty one.
    :missing
    new-instance v0, Ljava/io/ByteArrayInputStream;
    const/4 v1, 0x0
    new-array v1, v1, [B
    invoke-direct {v0, v1}, Ljava/io/ByteArrayInputStream;-><init>([B)V
    new-instance v1, Landroid/webkit/WebResourceResponse;
    const-string v2, "text/plain"
    const-string v3, "utf-8"
    invoke-direct {v1, v2, v3, v0}, Landroid/webkit/WebResourceResponse;-><init>(Ljava/lang/String;Ljava/lang/String;Ljava/io/InputStream;)V
    const/16 v2, 0x194
    const-string v3, "Not Found"
    invoke-virtual {v1, v2, v3}, Landroid/webkit/WebResourceResponse;->setStatusCodeAndReasonPhrase(ILjava/lang/String;)V
    return-object v1
.end method
