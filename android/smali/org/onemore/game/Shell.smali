# What the page may ask of the app beyond a browser's: to close it, for 退出游戏 on the menu
# (window.onemoreApp.quit()). Called on the WebView's own thread; the activity closes on its own.
.class final Lorg/onemore/game/Shell;
.super Ljava/lang/Object;
.implements Ljava/lang/Runnable;

.field private final activity:Landroid/app/Activity;


.method constructor <init>(Landroid/app/Activity;)V
    .locals 0

    invoke-direct {p0}, Ljava/lang/Object;-><init>()V
    iput-object p1, p0, Lorg/onemore/game/Shell;->activity:Landroid/app/Activity;
    return-void
.end method


.method public quit()V
    .locals 1
    .annotation runtime Landroid/webkit/JavascriptInterface;
    .end annotation

    iget-object v0, p0, Lorg/onemore/game/Shell;->activity:Landroid/app/Activity;
    invoke-virtual {v0, p0}, Landroid/app/Activity;->runOnUiThread(Ljava/lang/Runnable;)V
    return-void
.end method


# On the main thread; not for the page (no annotation).
.method public run()V
    .locals 1

    iget-object v0, p0, Lorg/onemore/game/Shell;->activity:Landroid/app/Activity;
    invoke-virtual {v0}, Landroid/app/Activity;->finish()V
    return-void
.end method
