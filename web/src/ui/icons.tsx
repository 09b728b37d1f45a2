// Line icons on a 24-unit square in the current text colour. The stroke is
// scaled so that every icon draws a 1.1 px line whatever its size.
import type { ReactNode } from "react";

export function strokeFor(size: number): number {
  return Math.round(((1.1 * 24) / size) * 100) / 100;
}

function line(size: number, body: ReactNode) {
  return (
    <svg
      className="icon"
      width={size}
      height={size}
      viewBox="0 0 24 24"
      fill="none"
      stroke="currentColor"
      strokeWidth={strokeFor(size)}
      strokeLinecap="round"
      strokeLinejoin="round"
      aria-hidden="true"
      focusable="false"
    >
      {body}
    </svg>
  );
}

export const searchIcon = (size = 16) =>
  line(
    size,
    <>
      <circle cx="10.5" cy="10.5" r="6.5" />
      <path d="M15.5 15.5 21 21" />
    </>,
  );
export const sunIcon = (size = 14) =>
  line(
    size,
    <>
      <circle cx="12" cy="12" r="4.5" />
      <path d="M12 2v2.5M12 19.5V22M2 12h2.5M19.5 12H22M4.9 4.9l1.8 1.8M17.3 17.3l1.8 1.8M4.9 19.1l1.8-1.8M17.3 6.7l1.8-1.8" />
    </>,
  );
export const moonIcon = (size = 14) => line(size, <path d="M20 14.5A8.5 8.5 0 0 1 9.5 4a8.5 8.5 0 1 0 10.5 10.5Z" />);
export const newDocumentIcon = (size = 16) =>
  line(
    size,
    <>
      <path d="M14 3H7a2 2 0 0 0-2 2v14a2 2 0 0 0 2 2h10a2 2 0 0 0 2-2V8Z" />
      <path d="M14 3v5h5M12 11v6M9 14h6" />
    </>,
  );
export const shieldCheckIcon = (size = 16) =>
  line(
    size,
    <>
      <path d="M12 3 4.5 6v5.5c0 4.6 3.2 8.3 7.5 9.5 4.3-1.2 7.5-4.9 7.5-9.5V6Z" />
      <path d="m8.8 12.2 2.3 2.3 4.3-4.6" />
    </>,
  );
export const historyIcon = (size = 16) =>
  line(
    size,
    <>
      <path d="M3.5 12A8.5 8.5 0 1 0 6 6" />
      <path d="M3 3.5V7h3.5M12 7.5V12l3 2" />
    </>,
  );
export const gearIcon = (size = 15) =>
  line(
    size,
    <>
      <circle cx="12" cy="12" r="3" />
      <path d="M19.4 15a1.7 1.7 0 0 0 .3 1.8l.1.1a2 2 0 1 1-2.8 2.8l-.1-.1a1.7 1.7 0 0 0-1.8-.3 1.7 1.7 0 0 0-1 1.5V21a2 2 0 1 1-4 0v-.1a1.7 1.7 0 0 0-1.1-1.5 1.7 1.7 0 0 0-1.8.3l-.1.1a2 2 0 1 1-2.8-2.8l.1-.1a1.7 1.7 0 0 0 .3-1.8 1.7 1.7 0 0 0-1.5-1H3a2 2 0 1 1 0-4h.1a1.7 1.7 0 0 0 1.5-1.1 1.7 1.7 0 0 0-.3-1.8l-.1-.1a2 2 0 1 1 2.8-2.8l.1.1a1.7 1.7 0 0 0 1.8.3H9a1.7 1.7 0 0 0 1-1.5V3a2 2 0 1 1 4 0v.1a1.7 1.7 0 0 0 1 1.5 1.7 1.7 0 0 0 1.8-.3l.1-.1a2 2 0 1 1 2.8 2.8l-.1.1a1.7 1.7 0 0 0-.3 1.8V9a1.7 1.7 0 0 0 1.5 1H21a2 2 0 1 1 0 4h-.1a1.7 1.7 0 0 0-1.5 1Z" />
    </>,
  );
export const helpIcon = (size = 15) =>
  line(
    size,
    <>
      <circle cx="12" cy="12" r="9" />
      <path d="M9.5 9.3a2.6 2.6 0 0 1 5 .9c0 1.7-2.5 2.3-2.5 3.8M12 17.2h.01" />
    </>,
  );
export const userIcon = (size = 15) =>
  line(
    size,
    <>
      <circle cx="12" cy="8" r="4" />
      <path d="M4.5 20.5a7.5 7.5 0 0 1 15 0" />
    </>,
  );
export const typeIcon = (size = 15) => line(size, <path d="M5 6V4.5h14V6M12 4.5v15M9 19.5h6" />);
export const peopleIcon = (size = 15) =>
  line(
    size,
    <>
      <circle cx="9" cy="8.5" r="3.5" />
      <path d="M2.5 20a6.5 6.5 0 0 1 13 0M16 5.2a3.5 3.5 0 0 1 0 6.6M18.5 14.5a6.5 6.5 0 0 1 3 5.5" />
    </>,
  );
export const contractIcon = (size = 15) =>
  line(
    size,
    <>
      <path d="M15 21H6a2 2 0 0 1-2-2V5a2 2 0 0 1 2-2h9l4 4v5" />
      <path d="M8 8h6M8 12h4" />
      <circle cx="17" cy="17" r="3" />
      <path d="m15.5 19.6-.5 2.4 2-1 2 1-.5-2.4" />
    </>,
  );
export const filmStripIcon = (size = 15) =>
  line(
    size,
    <>
      <rect x="3.5" y="3" width="17" height="18" rx="2" />
      <path d="M7.5 3v18M16.5 3v18M3.5 8h4M3.5 12h4M3.5 16h4M16.5 8h4M16.5 12h4M16.5 16h4" />
    </>,
  );
export const slidersIcon = (size = 15) =>
  line(size, <path d="M4 6h9M17 6h3M4 12h3M11 12h9M4 18h11M19 18h1M15 4v4M9 10v4M17 16v4" />);
export const gridIcon = (size = 15) =>
  line(
    size,
    <>
      <rect x="4" y="4" width="6.5" height="6.5" rx="1.5" />
      <rect x="13.5" y="4" width="6.5" height="6.5" rx="1.5" />
      <rect x="4" y="13.5" width="6.5" height="6.5" rx="1.5" />
      <rect x="13.5" y="13.5" width="6.5" height="6.5" rx="1.5" />
    </>,
  );
export const plusIcon = (size = 15) => line(size, <path d="M12 5v14M5 12h14" />);
export const trashIcon = (size = 15) =>
  line(size, <path d="M4 7h16M9.5 7V4.5h5V7M6.5 7l1 13h9l1-13M10 11v5.5M14 11v5.5" />);
export const calendarIcon = (size = 14) =>
  line(
    size,
    <>
      <rect x="3.5" y="5" width="17" height="15.5" rx="2" />
      <path d="M3.5 10h17M8 3v4M16 3v4" />
    </>,
  );
