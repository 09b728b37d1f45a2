// The hosted service's settings, fixed when the web user interface is built (the native build
// passes ORVANE_BACKEND_URL, ORVANE_BACKEND_PUBLISHABLE_KEY and ORVANE_SITE_BASE through as VITE_*).
// The publishable key is the only key an app carries.

function setting(value: unknown, fallback: string): string {
  return typeof value === "string" && value !== "" ? value : fallback;
}

export const backendUrl: string = setting(import.meta.env.VITE_BACKEND_URL, "https://db.orvane.app");
export const backendPublishableKey: string = setting(import.meta.env.VITE_BACKEND_PUBLISHABLE_KEY, "");
export const siteBase: string = setting(import.meta.env.VITE_SITE_BASE, "https://www.orvane.app");

/** The public logo library's base under a backend origin, the same with or without its trailing "/". */
export function logoLibraryBaseOf(url: string): string {
  return `${url.replace(/\/$/, "")}/storage/v1/object/public/logo-library/`;
}

export const logoLibraryBase: string = logoLibraryBaseOf(backendUrl);
