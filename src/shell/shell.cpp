#include "shell/shell.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <initializer_list>
#include <iostream>
#include <map>
#include <memory>
#include <string_view>
#include <utility>

#include "lib/despachador.h"
#include "lib/runtime.h"
#include "plugins/almacenes.h"
#include "plugins/registro.h"
#include "shell/guion_puente.h"

namespace lumo {

namespace {

constexpr const char* kOrigen = "lumo://app";
constexpr guint kEsperaSinRespuestaMs = 5000;  // a web process silent this long is restarted
constexpr guint kLatidoMs = 2000;              // how often the page's thread is pinged
constexpr gint64 kLatidoPerdidoUs = 8'000'000;  // a ping unanswered this long means a hang

// GLib callbacks that run a boxed std::function once and free it.
using Tarea = std::function<void()>;
gboolean correr_tarea(gpointer p) {
  (*static_cast<Tarea*>(p))();
  return G_SOURCE_REMOVE;
}
void liberar_tarea(gpointer p) { delete static_cast<Tarea*>(p); }

bool es_de_la_app(const char* uri) {
  return uri && g_str_has_prefix(uri, "lumo://app/");
}

class Shell final : public Aplicacion {
 public:
  Shell(const ContextoAplicacion& ctx, TablaComandos& tabla, EstadoHost& estado)
      : ctx_(ctx),
        tabla_(tabla),
        estado_(estado),
        almacenes_(
            ctx.datos,
            [](std::chrono::milliseconds ms, Tarea f) {
              g_timeout_add_full(G_PRIORITY_DEFAULT, static_cast<guint>(ms.count()),
                                 correr_tarea, new Tarea(std::move(f)), liberar_tarea);
            },
            [this](std::int64_t rid, const std::string& clave, bool existe, const Json& v) {
              emitir(kEventoCambioAlmacen, carga_cambio_almacen(rid, clave, existe, v));
            }) {
    almacenes_.precargar(kAlmacenCanales);
  }

  int ejecutar(const std::function<void()>& gancho_inicio) {
    runtime_ = std::make_unique<Runtime>();
    estado_.runtime = &runtime_->contexto();
    estado_.aplicacion = this;
    estado_.emitir = [this](const std::string &evento, const Json &carga) {
      g_main_context_invoke_full(nullptr, G_PRIORITY_DEFAULT, correr_tarea,
                                 new Tarea([this, evento, carga] { emitir(evento, carga); }),
                                 liberar_tarea);
    };
    registrar_plugins(tabla_, almacenes_, oyentes_,
                      [this](const std::string& url) { return abrir_externo(url); });
    despachador_ = std::make_unique<Despachador>(tabla_, runtime_->contexto(), [](Tarea f) {
      g_main_context_invoke_full(nullptr, G_PRIORITY_DEFAULT, correr_tarea,
                                 new Tarea(std::move(f)), liberar_tarea);
    });

    crear_ventana();
    g_timeout_add(kLatidoMs, &Shell::latido, this);
    gancho_inicio();
    gtk_main();
    terminar();
    return 0;
  }

  // Callable from any thread.
  void salir() override {
    g_main_context_invoke(
        nullptr,
        [](gpointer p) -> gboolean {
          static_cast<Shell*>(p)->terminar();
          return G_SOURCE_REMOVE;
        },
        this);
  }

 private:
  // Exit handling: pending store saves are written, then the process ends with code 0
  // without waiting for the proxy or commands still running on the worker pool.
  void terminar() {
    almacenes_.guardar_pendientes();
    std::fflush(stdout);
    std::fflush(stderr);
    ::_exit(0);
  }

  void crear_ventana() {
    auto* datos_web = webkit_website_data_manager_new(
        "base-data-directory", (ctx_.datos / "webview").c_str(), "base-cache-directory",
        (ctx_.cache / "webview").c_str(), nullptr);
    contexto_ = WEBKIT_WEB_CONTEXT(
        g_object_new(WEBKIT_TYPE_WEB_CONTEXT, "website-data-manager", datos_web, nullptr));
    g_object_unref(datos_web);
    webkit_web_context_set_cache_model(contexto_, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);

    auto* seguridad = webkit_web_context_get_security_manager(contexto_);
    webkit_security_manager_register_uri_scheme_as_secure(seguridad, "lumo");
    webkit_security_manager_register_uri_scheme_as_cors_enabled(seguridad, "lumo");
    webkit_web_context_register_uri_scheme(contexto_, "lumo", &Shell::servir_activo, this, nullptr);

    if (ctx_.automatizacion) {
      webkit_web_context_set_automation_allowed(contexto_, TRUE);
      g_signal_connect(contexto_, "automation-started", G_CALLBACK(&Shell::automatizacion_iniciada),
                       this);
    }

    contenido_ = webkit_user_content_manager_new();
    webkit_user_content_manager_add_script(
        contenido_, webkit_user_script_new(kGuionPuente, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                           WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr,
                                           nullptr));
#ifdef LUMO_PRUEBA
    if (!ctx_.guion_origenes.empty())
      webkit_user_content_manager_add_script(
          contenido_, webkit_user_script_new(ctx_.guion_origenes.c_str(),
                                             WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START,
                                             nullptr, nullptr));
#endif
    g_signal_connect(contenido_, "script-message-with-reply-received::lumo",
                     G_CALLBACK(&Shell::mensaje_recibido), this);
    webkit_user_content_manager_register_script_message_handler_with_reply(contenido_, "lumo",
                                                                          nullptr);

    auto* ajustes = webkit_settings_new();
    webkit_settings_set_enable_developer_extras(ajustes, ctx_.herramientas_desarrollo);
    webkit_settings_set_enable_media(ajustes, TRUE);
    webkit_settings_set_enable_mediasource(ajustes, TRUE);
    webkit_settings_set_javascript_can_open_windows_automatically(ajustes, FALSE);
    webkit_settings_set_enable_back_forward_navigation_gestures(ajustes, FALSE);
    // Drawn without compositing: the GL compositor's buffers and contexts cost the web
    // process and the host some 100 MiB at rest (demo profile, Xvfb), and playing a live
    // channel took no more CPU without it. Video still plays through GStreamer; the frames
    // are painted in software.
    webkit_settings_set_hardware_acceleration_policy(ajustes,
                                                     WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
#ifdef LUMO_PRUEBA
    webkit_settings_set_enable_write_console_messages_to_stdout(ajustes, TRUE);
#endif
    // Unmuted playback starts without a gesture (the player starts on a key press or a
    // remote, which WebKit does not always count as one).
    auto* politicas = webkit_website_policies_new_with_policies("autoplay", WEBKIT_AUTOPLAY_ALLOW,
                                                                nullptr);

    vista_ = WEBKIT_WEB_VIEW(g_object_new(
        WEBKIT_TYPE_WEB_VIEW, "web-context", contexto_, "user-content-manager", contenido_,
        "settings", ajustes, "website-policies", politicas, "is-controlled-by-automation",
        ctx_.automatizacion ? TRUE : FALSE, nullptr));
    g_object_unref(ajustes);
    g_object_unref(politicas);
    GdkRGBA fondo{15 / 255.0, 15 / 255.0, 19 / 255.0, 1.0};  // the page's background
    webkit_web_view_set_background_color(vista_, &fondo);

    g_signal_connect(vista_, "decide-policy", G_CALLBACK(&Shell::decidir), this);
    g_signal_connect(vista_, "create", G_CALLBACK(&Shell::crear_vista), this);
    g_signal_connect(vista_, "context-menu", G_CALLBACK(&Shell::menu_contextual), this);
    g_signal_connect(vista_, "web-process-terminated", G_CALLBACK(&Shell::proceso_terminado), this);
    g_signal_connect(vista_, "notify::is-web-process-responsive",
                     G_CALLBACK(&Shell::cambio_respuesta), this);
    g_signal_connect(vista_, "load-changed", G_CALLBACK(&Shell::carga_cambiada), this);
    g_signal_connect(vista_, "query-permission-state", G_CALLBACK(&Shell::consultar_permiso),
                     this);
    g_signal_connect(vista_, "enter-fullscreen", G_CALLBACK(&Shell::entrar_pantalla_completa),
                     this);
    g_signal_connect(vista_, "leave-fullscreen", G_CALLBACK(&Shell::salir_pantalla_completa),
                     this);
    g_signal_connect(vista_, "key-press-event", G_CALLBACK(&Shell::tecla_pulsada), this);
    // The view asks to close (automation closing the window): the application ends.
    g_signal_connect(vista_, "close", G_CALLBACK(+[](WebKitWebView*, gpointer d) {
                       static_cast<Shell*>(d)->terminar();
                     }),
                     this);

    ventana_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(ventana_), ctx_.ventana.titulo);
    gtk_window_set_default_size(GTK_WINDOW(ventana_), ctx_.ventana.ancho, ctx_.ventana.alto);
    GdkGeometry g{};
    g.min_width = ctx_.ventana.ancho_minimo;
    g.min_height = ctx_.ventana.alto_minimo;
    gtk_window_set_geometry_hints(GTK_WINDOW(ventana_), nullptr, &g, GDK_HINT_MIN_SIZE);
    gtk_window_set_resizable(GTK_WINDOW(ventana_), ctx_.ventana.redimensionable);
    gtk_window_set_decorated(GTK_WINDOW(ventana_), ctx_.ventana.decorada);
    gtk_window_set_role(GTK_WINDOW(ventana_), ctx_.ventana.etiqueta);
    poner_icono();
    gtk_container_add(GTK_CONTAINER(ventana_), GTK_WIDGET(vista_));
    g_signal_connect(ventana_, "delete-event", G_CALLBACK(&Shell::cerrar_ventana), this);
    g_signal_connect(ventana_, "window-state-event", G_CALLBACK(&Shell::estado_ventana), this);

    webkit_web_view_load_uri(vista_, (std::string(kOrigen) + "/" + ctx_.ventana.contenido).c_str());
    gtk_widget_show_all(ventana_);
    gtk_widget_grab_focus(GTK_WIDGET(vista_));
  }

  void poner_icono() {
    for (const auto& a : ctx_.activos.activos) {
      if (a.ruta.find("logo") == std::string_view::npos || !a.ruta.ends_with(".png")) continue;
      auto bytes = descomprimir(a);
      if (!bytes) return;
      GdkPixbufLoader* cargador = gdk_pixbuf_loader_new();
      if (gdk_pixbuf_loader_write(cargador, reinterpret_cast<const guchar*>(bytes->data()),
                                  bytes->size(), nullptr) &&
          gdk_pixbuf_loader_close(cargador, nullptr))
        gtk_window_set_icon(GTK_WINDOW(ventana_), gdk_pixbuf_loader_get_pixbuf(cargador));
      g_object_unref(cargador);
      return;
    }
  }

  // ---- The private origin ----------------------------------------------------------

  static void servir_activo(WebKitURISchemeRequest* pedido, gpointer datos) {
    auto* self = static_cast<Shell*>(datos);
    const char* uri = webkit_uri_scheme_request_get_uri(pedido);
    if (!es_de_la_app(uri) && g_strcmp0(uri, kOrigen) != 0) {
      GError* e = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "origen desconocido");
      webkit_uri_scheme_request_finish_error(pedido, e);
      g_error_free(e);
      return;
    }
    const char* ruta = webkit_uri_scheme_request_get_path(pedido);
    if (ruta && std::string_view(ruta).starts_with(Almacenes::kRutaEntregas)) {
      self->servir_valor(pedido, ruta);
      return;
    }
    const Activo* a = buscar_activo(self->ctx_.activos, ruta ? ruta : "/");
    std::optional<std::string> cuerpo = a ? descomprimir(*a) : std::nullopt;
    if (!cuerpo) {
      GError* e = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "archivo no disponible");
      webkit_uri_scheme_request_finish_error(pedido, e);
      g_error_free(e);
      return;
    }
    bool es_indice = a->ruta == "/index.html";
    std::string politica = politica_seguridad(
        self->ctx_.tmdb_origen,
        es_indice ? self->ctx_.activos.hashes_script : std::span<const std::string_view>{});
    std::string tipo = tipo_contenido(a->ruta);

    auto* texto = new std::string(std::move(*cuerpo));
    GBytes* bytes = g_bytes_new_with_free_func(texto->data(), texto->size(),
                                               [](gpointer p) { delete static_cast<std::string*>(p); },
                                               texto);
    responder(pedido, bytes, tipo.c_str(),
              {{"Content-Security-Policy", politica.c_str()}, {"Cache-Control", "no-cache"}});
  }

  // Finishes a request with `bytes` (the reference is taken over) and these headers.
  static void responder(WebKitURISchemeRequest* pedido, GBytes* bytes, const char* tipo,
                        std::initializer_list<std::pair<const char*, const char*>> otras) {
    GInputStream* flujo = g_memory_input_stream_new_from_bytes(bytes);
    WebKitURISchemeResponse* resp =
        webkit_uri_scheme_response_new(flujo, static_cast<gint64>(g_bytes_get_size(bytes)));
    webkit_uri_scheme_response_set_status(resp, 200, "OK");
    // With custom headers set, WebKit takes the type from them, not from set_content_type.
    webkit_uri_scheme_response_set_content_type(resp, tipo);
    SoupMessageHeaders* cabeceras = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_append(cabeceras, "Content-Type", tipo);
    soup_message_headers_append(cabeceras, "X-Content-Type-Options", "nosniff");
    for (const auto& [nombre, valor] : otras) soup_message_headers_append(cabeceras, nombre, valor);
    webkit_uri_scheme_response_set_http_headers(resp, cabeceras);  // takes ownership
    webkit_uri_scheme_request_finish_with_response(pedido, resp);
    g_object_unref(resp);
    g_object_unref(flujo);
    g_bytes_unref(bytes);
  }

  // A store value handed over to the page by `get` (see Almacenes::texto_get): served once,
  // from the store's own bytes, and only to the app's page in this view.
  void servir_valor(WebKitURISchemeRequest* pedido, const char* ruta) {
    Almacenes::Texto valor;
    if (webkit_uri_scheme_request_get_web_view(pedido) == vista_ &&
        es_de_la_app(webkit_web_view_get_uri(vista_)))
      valor = almacenes_.entregar(ruta);
    if (!valor) {
      GError* e = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "valor no disponible");
      webkit_uri_scheme_request_finish_error(pedido, e);
      g_error_free(e);
      return;
    }
    auto* dueno = new Almacenes::Texto(std::move(valor));
    GBytes* bytes = g_bytes_new_with_free_func(
        (*dueno)->data(), (*dueno)->size(),
        [](gpointer p) { delete static_cast<Almacenes::Texto*>(p); }, dueno);
    responder(pedido, bytes, "application/json; charset=utf-8", {{"Cache-Control", "no-store"}});
  }

  // ---- Navigation and links ----------------------------------------------------------

  static gboolean decidir(WebKitWebView*, WebKitPolicyDecision* decision,
                          WebKitPolicyDecisionType tipo, gpointer datos) {
    auto* self = static_cast<Shell*>(datos);
    if (tipo == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
    auto* accion = webkit_navigation_policy_decision_get_navigation_action(
        WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(accion));
    if (tipo == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
      if (uri && webkit_navigation_action_is_user_gesture(accion)) self->abrir_externo(uri);
      webkit_policy_decision_ignore(decision);
      return TRUE;
    }
    if (es_de_la_app(uri) || g_strcmp0(uri, kOrigen) == 0 || g_strcmp0(uri, "about:blank") == 0)
      webkit_policy_decision_use(decision);
    else
      webkit_policy_decision_ignore(decision);  // never leave the app's origin
    return TRUE;
  }

  static GtkWidget* crear_vista(WebKitWebView*, WebKitNavigationAction* accion, gpointer datos) {
    auto* self = static_cast<Shell*>(datos);
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(accion));
    if (uri) self->abrir_externo(uri);
    return nullptr;  // nothing opens inside
  }

  // Hands an address to the system's default handler; only http, https, mailto and tel.
  bool abrir_externo(const std::string& url) {
    if (!esquema_abrible(url)) return false;
#ifdef LUMO_PRUEBA
    // Test builds can record what would be opened instead of starting a browser.
    if (const char* registro = g_getenv("LUMO_PRUEBA_REGISTRO_ABRIR")) {
      std::ofstream(registro, std::ios::app) << url << '\n';
      return true;
    }
#endif
    g_app_info_launch_default_for_uri_async(url.c_str(), nullptr, nullptr, nullptr, nullptr);
    return true;
  }

  static gboolean menu_contextual(WebKitWebView*, WebKitContextMenu*, GdkEvent*,
                                  WebKitHitTestResult*, gpointer datos) {
    return static_cast<Shell*>(datos)->ctx_.herramientas_desarrollo ? FALSE : TRUE;
  }

  // The player keeps the screen on with a "screen" wake lock. WebKit refuses it unless the
  // view answers its permission query; only our own page may hold one.
  static gboolean consultar_permiso(WebKitWebView*, WebKitPermissionStateQuery* consulta,
                                    gpointer) {
    auto* origen = webkit_permission_state_query_get_security_origin(consulta);
    const char* protocolo = origen ? webkit_security_origin_get_protocol(origen) : nullptr;
    if (g_strcmp0(webkit_permission_state_query_get_name(consulta), "screen-wake-lock") != 0 ||
        g_strcmp0(protocolo, "lumo") != 0)
      return FALSE;
    webkit_permission_state_query_finish(consulta, WEBKIT_PERMISSION_STATE_GRANTED);
    return TRUE;
  }

  // The page's full-screen element makes the window cover its monitor; leaving puts the
  // window back where and as large as it was. Without a window manager (a bare X server)
  // the full-screen hint does nothing, so the window is also moved and sized by hand.
  static gboolean entrar_pantalla_completa(WebKitWebView*, gpointer datos) {
    auto* self = static_cast<Shell*>(datos);
    self->por_orden_ = false;  // the element now holds full screen
    self->cubrir_monitor();
    return TRUE;
  }

  static gboolean salir_pantalla_completa(WebKitWebView*, gpointer datos) {
    static_cast<Shell*>(datos)->restaurar_ventana();
    return TRUE;
  }

  // The page's command, used when the platform refused the element's request: only the
  // window changes. Leaving by command never undoes an element's full screen.
  void ventana_completa(bool activa) override {
    if (activa) {
      if (en_pantalla_completa_) return;
      por_orden_ = true;
      cubrir_monitor();
    } else if (por_orden_) {
      restaurar_ventana();
    }
  }

  void cubrir_monitor() {
    auto* v = GTK_WINDOW(ventana_);
    if (!en_pantalla_completa_) {
      gtk_window_get_position(v, &antes_x_, &antes_y_);
      gtk_window_get_size(v, &antes_ancho_, &antes_alto_);
    }
    en_pantalla_completa_ = true;
    gtk_window_fullscreen(v);
    auto* gw = gtk_widget_get_window(ventana_);
    auto* monitor =
        gw ? gdk_display_get_monitor_at_window(gdk_window_get_display(gw), gw) : nullptr;
    if (monitor) {
      GdkRectangle r{};
      gdk_monitor_get_geometry(monitor, &r);
      gtk_window_move(v, r.x, r.y);
      gtk_window_resize(v, r.width, r.height);
    }
  }

  void restaurar_ventana() {
    auto* v = GTK_WINDOW(ventana_);
    bool estaba = en_pantalla_completa_;
    en_pantalla_completa_ = false;
    por_orden_ = false;
    visto_completo_ = false;
    gtk_window_unfullscreen(v);
    if (estaba) {
      gtk_window_resize(v, antes_ancho_, antes_alto_);
      gtk_window_move(v, antes_x_, antes_y_);
    }
  }

  // The window manager may take the window out of full screen by itself (a key of its
  // own, another window): the page follows, so its state and the window never disagree.
  // Only a full screen the window manager first confirmed counts as left.
  static gboolean estado_ventana(GtkWidget*, GdkEventWindowState* ev, gpointer datos) {
    auto* self = static_cast<Shell*>(datos);
    if (!(ev->changed_mask & GDK_WINDOW_STATE_FULLSCREEN)) return FALSE;
    bool completa = ev->new_window_state & GDK_WINDOW_STATE_FULLSCREEN;
    if (completa) {
      self->visto_completo_ = self->en_pantalla_completa_;
      return FALSE;
    }
    if (!self->visto_completo_ || !self->en_pantalla_completa_) return FALSE;
    bool por_orden = self->por_orden_;
    self->restaurar_ventana();
    if (por_orden)
      self->emitir("ventana://pantalla-completa", Json{{"activa", false}});
    else
      webkit_web_view_evaluate_javascript(
          self->vista_, "document.fullscreenElement&&document.exitFullscreen().catch(()=>{})",
          -1, nullptr, nullptr, nullptr, nullptr, nullptr);
    return FALSE;
  }

  // WebKit leaves an element's full screen on Escape before the page sees the key, so Back
  // could not first hide what the page draws over the picture. Escape there goes to the page
  // as its own key instead (this handler runs before the view's); when no handler of the
  // page takes it, full screen is left as WebKit would.
  static gboolean tecla_pulsada(GtkWidget*, GdkEventKey* ev, gpointer datos) {
    auto* self = static_cast<Shell*>(datos);
    if (ev->keyval != GDK_KEY_Escape || !self->en_pantalla_completa_ || self->por_orden_)
      return FALSE;
    webkit_web_view_evaluate_javascript(
        self->vista_,
        "(()=>{const e=new KeyboardEvent('keydown',{key:'Escape',code:'Escape',bubbles:true,"
        "cancelable:true});(document.activeElement||document.body).dispatchEvent(e);"
        "if(!e.defaultPrevented&&document.fullscreenElement)"
        "document.exitFullscreen().catch(()=>{})})()",
        -1, nullptr, nullptr, nullptr, nullptr, nullptr);
    return TRUE;
  }

  static gboolean cerrar_ventana(GtkWidget*, GdkEvent*, gpointer datos) {
    static_cast<Shell*>(datos)->terminar();
    return TRUE;
  }

  // ---- Web process watch -------------------------------------------------------------

  static void proceso_terminado(WebKitWebView*, WebKitWebProcessTerminationReason motivo,
                                gpointer datos) {
    auto* self = static_cast<Shell*>(datos);
    std::cerr << "lumo-player: el proceso web terminó (" << static_cast<int>(motivo)
              << "); se recarga la página\n";
    g_idle_add(
        [](gpointer p) -> gboolean {
          static_cast<Shell*>(p)->recargar();
          return G_SOURCE_REMOVE;
        },
        self);
  }

  void recargar() {
    const char* actual = webkit_web_view_get_uri(vista_);
    std::string destino = es_de_la_app(actual) ? actual : std::string(kOrigen) + "/index.html";
    webkit_web_view_load_uri(vista_, destino.c_str());
  }

  static void cambio_respuesta(GObject*, GParamSpec*, gpointer datos) {
    auto* self = static_cast<Shell*>(datos);
    if (webkit_web_view_get_is_web_process_responsive(self->vista_)) return;
    if (self->vigilancia_) return;
    self->vigilancia_ = g_timeout_add(
        kEsperaSinRespuestaMs,
        [](gpointer p) -> gboolean {
          auto* s = static_cast<Shell*>(p);
          s->vigilancia_ = 0;
          if (!webkit_web_view_get_is_web_process_responsive(s->vista_)) {
            std::cerr << "lumo-player: el proceso web no responde; se reinicia\n";
            webkit_web_view_terminate_web_process(s->vista_);  // emits web-process-terminated
          }
          return G_SOURCE_REMOVE;
        },
        self);
  }

  // WebKit only notices an unresponsive web process when it waits on it (input, loads);
  // a regular ping of the page's thread also catches a page that hangs while idle.
  static gboolean latido(gpointer datos) {
    auto* self = static_cast<Shell*>(datos);
    gint64 ahora = g_get_monotonic_time();
    if (self->latido_enviado_) {
      if (ahora - self->latido_enviado_ > kLatidoPerdidoUs) {
        std::cerr << "lumo-player: la página no responde; se reinicia su proceso\n";
        self->latido_enviado_ = 0;
        ++self->generacion_latido_;
        webkit_web_view_terminate_web_process(self->vista_);
      }
      return G_SOURCE_CONTINUE;
    }
    self->latido_enviado_ = ahora;
    auto* marca = new std::pair<Shell*, guint64>(self, self->generacion_latido_);
    webkit_web_view_evaluate_javascript(
        self->vista_, "0", -1, nullptr, nullptr, nullptr,
        [](GObject* o, GAsyncResult* r, gpointer p) {
          auto* m = static_cast<std::pair<Shell*, guint64>*>(p);
          JSCValue* v = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(o), r, nullptr);
          if (v) g_object_unref(v);
          if (m->second == m->first->generacion_latido_) m->first->latido_enviado_ = 0;
          delete m;
        },
        marca);
    return G_SOURCE_CONTINUE;
  }

  static void carga_cambiada(WebKitWebView*, WebKitLoadEvent evento, gpointer datos) {
    // Event subscriptions belong to the page that made them.
    if (evento == WEBKIT_LOAD_STARTED) static_cast<Shell*>(datos)->oyentes_.clear();
  }

  // ---- Automation (test builds) ------------------------------------------------------

  static void automatizacion_iniciada(WebKitWebContext*, WebKitAutomationSession* sesion,
                                      gpointer datos) {
    auto* info = webkit_application_info_new();
    webkit_application_info_set_name(info, "lumo-player");
    webkit_application_info_set_version(info, 0, 1, 16);
    webkit_automation_session_set_application_info(sesion, info);
    webkit_application_info_unref(info);
    g_signal_connect(sesion, "create-web-view",
                     G_CALLBACK(+[](WebKitAutomationSession*, gpointer d) -> WebKitWebView* {
                       return static_cast<Shell*>(d)->vista_;
                     }),
                     datos);
  }

  // ---- The bridge --------------------------------------------------------------------

  // A large message (a list of 100 000 channels is some 30 MB of JSON) leaves several
  // copies of itself freed in the allocator's heaps, which glibc keeps for later instead
  // of giving them back: a few seconds after the last one, the free memory goes back to
  // the system. Main thread only.
  static void devolver_memoria_luego(std::size_t bytes) {
    static bool pendiente = false;
    if (bytes < kMensajeGrande || pendiente) return;
    pendiente = true;
    g_timeout_add_seconds(2, +[](gpointer) -> gboolean {
      pendiente = false;
      malloc_trim(0);
      return G_SOURCE_REMOVE;
    }, nullptr);
  }
  static constexpr std::size_t kMensajeGrande = 1u << 20;

  static gboolean mensaje_recibido(WebKitUserContentManager*, JSCValue* valor,
                                   WebKitScriptMessageReply* respuesta, gpointer datos) {
    auto* self = static_cast<Shell*>(datos);
    JSCContext* js = jsc_value_get_context(valor);
    auto contestar = [respuesta = webkit_script_message_reply_ref(respuesta),
                      js = JSC_CONTEXT(g_object_ref(js))](std::string texto) {
      JSCValue* v = jsc_value_new_string(js, texto.c_str());
      webkit_script_message_reply_return_value(respuesta, v);
      g_object_unref(v);
      webkit_script_message_reply_unref(respuesta);
      g_object_unref(js);
      devolver_memoria_luego(texto.size());
    };
    // Only the app's own pages may use the bridge.
    if (!es_de_la_app(webkit_web_view_get_uri(self->vista_)) || !jsc_value_is_string(valor)) {
      contestar(Despachador::texto_respuesta(Resultado::error("Origen no autorizado.")));
      return TRUE;
    }
    char* texto = jsc_value_to_string(valor);
    self->despachador_->despachar(texto, contestar);
    devolver_memoria_luego(std::strlen(texto));
    g_free(texto);
    return TRUE;
  }

  void emitir(const std::string& evento, const Json& carga) {
    for (const auto& [id, o] : oyentes_) {
      if (o.evento != evento) continue;
      Json m{{"event", evento}, {"id", id}, {"payload", carga}};
      std::string js = "window.lumo&&window.lumo.__evento(" + std::to_string(o.handler) + "," +
                       m.dump(-1, ' ', false, Json::error_handler_t::replace) + ")";
      webkit_web_view_evaluate_javascript(vista_, js.c_str(), -1, nullptr, nullptr, nullptr,
                                          nullptr, nullptr);
    }
  }

  const ContextoAplicacion& ctx_;
  TablaComandos& tabla_;
  EstadoHost& estado_;
  Almacenes almacenes_;
  Oyentes oyentes_;
  std::unique_ptr<Runtime> runtime_;
  std::unique_ptr<Despachador> despachador_;
  WebKitWebContext* contexto_ = nullptr;
  WebKitUserContentManager* contenido_ = nullptr;
  WebKitWebView* vista_ = nullptr;
  GtkWidget* ventana_ = nullptr;
  guint vigilancia_ = 0;
  gint64 latido_enviado_ = 0;  // monotonic time of the unanswered ping, 0 when none
  guint64 generacion_latido_ = 0;
  // Where the window was before the page went full screen.
  bool en_pantalla_completa_ = false;
  bool por_orden_ = false;        // full screen of the window alone, by the page's command
  bool visto_completo_ = false;   // the window manager confirmed the current full screen
  gint antes_x_ = 0, antes_y_ = 0, antes_ancho_ = 0, antes_alto_ = 0;
};

}  // namespace

int ejecutar_shell(const ContextoAplicacion& ctx, TablaComandos& tabla, EstadoHost& estado,
                   const std::function<void()>& gancho_inicio) {
  if (!gtk_init_check(nullptr, nullptr)) {
    std::cerr << "lumo-player: no se ha podido abrir la pantalla (GTK)\n";
    return 1;
  }
  static Shell* shell = new Shell(ctx, tabla, estado);  // lives until the process ends
  return shell->ejecutar(gancho_inicio);
}

}  // namespace lumo
